/*
 * Sizes and paints a small fixed-size text capsule: sizeHint() and paintEvent() use the same font
 * and padding, so the capsule painted matches the size asked for.
 */
#include "apps/AppTag.h"

#include "widgets/Fonts.h"
#include "widgets/RowPainting.h"

#include <QPainter>

namespace mossgate {

namespace {
const QSize padding(7, 2);
} // namespace

AppTag::AppTag(const QString& text, Color tint, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_tint(tint)
{
    setObjectName(QStringLiteral("appTag"));
    setFont(Fonts::system(10, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AppTag::sizeHint() const
{
    return { RowPainting::textWidth(font(), m_text) + 2 * padding.width(),
        fontMetrics().height() + 2 * padding.height() };
}

void AppTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = Palette::color(m_tint);
    // Only the fill is made faint; the text is painted in the full tint.
    fill.setAlphaF(0.12);
    RowPainting::paintCapsuleAt(painter, 0, height() / 2, m_text, font(), Palette::color(m_tint), fill, padding);
}

} // namespace mossgate
