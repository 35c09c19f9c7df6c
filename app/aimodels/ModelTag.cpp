/*
 * Paints a short text in a tinted capsule and sizes the widget to fit it. The setters store a
 * value and ask Qt for the layout or repaint it needs.
 */
#include "aimodels/ModelTag.h"

#include "widgets/Fonts.h"
#include "widgets/RowPainting.h"

#include <QPainter>

namespace mossgate {

namespace {
constexpr qreal fillOpacity = 0.12;
const QSize padding(7, 2);

QFont tagFont()
{
    return Fonts::system(10, QFont::Medium);
}
} // namespace

ModelTag::ModelTag(const QString& text, Color tint, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_tint(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size depends on the text, so the layout must be told as well; a new tint needs a repaint
// only.
void ModelTag::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    updateGeometry();
    update();
}

void ModelTag::setTint(Color tint)
{
    m_tint = tint;
    update();
}

// Must use the font and padding of paintEvent(), or the capsule would not fit.
QSize ModelTag::sizeHint() const
{
    return { RowPainting::textWidth(tagFont(), m_text) + 2 * padding.width(),
        QFontMetrics(tagFont()).height() + 2 * padding.height() };
}

void ModelTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = Palette::color(m_tint);
    fill.setAlphaF(fillOpacity);
    RowPainting::paintCapsuleAt(
        painter, 0, height() / 2, m_text, tagFont(), Palette::color(m_tint), fill, padding);
}

} // namespace mossgate
