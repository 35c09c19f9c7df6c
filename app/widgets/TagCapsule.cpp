/*
 * Sizes itself from its text and paints that text through RowPainting. sizeHint and paintEvent use
 * the same font and padding, so a change to one needs the same change in the other.
 */
#include "widgets/TagCapsule.h"

#include "widgets/Fonts.h"
#include "widgets/RowPainting.h"

#include <QPainter>

namespace mossgate {

namespace {
constexpr qreal fillOpacity = 0.12;
constexpr QSize capsulePadding(7, 2);
} // namespace

TagCapsule::TagCapsule(const QString& text, Color tint, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_tint(tint)
{
    setFont(Fonts::system(10, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TagCapsule::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    // The size policy is fixed, so the layout gives a new text its width only after it is told to
    // ask for sizeHint again; a new tint needs just the repaint.
    updateGeometry();
    update();
}

void TagCapsule::setTint(Color tint)
{
    m_tint = tint;
    update();
}

QSize TagCapsule::sizeHint() const
{
    return { RowPainting::textWidth(font(), m_text) + 2 * capsulePadding.width(),
        QFontMetrics(font()).height() + 2 * capsulePadding.height() };
}

void TagCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = Palette::color(m_tint);
    fill.setAlphaF(fillOpacity);
    RowPainting::paintCapsuleAt(
        painter, 0, height() / 2, m_text, font(), Palette::color(m_tint), fill, capsulePadding);
}

} // namespace mossgate
