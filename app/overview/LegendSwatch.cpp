/*
 * Paints a small fixed-size square whose fill and optional outline are asked of its segment kind
 * at each paint.
 */
#include "overview/LegendSwatch.h"

#include "widgets/Palette.h"

#include <QPainter>

namespace mossgate {

LegendSwatch::LegendSwatch(SegmentKind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setFixedSize(10, 10);
}

QVariantList LegendSwatch::graphicParts() const
{
    return { rect() };
}

void LegendSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::optional<Color> outline = m_kind.outline();
    painter.setPen(outline ? QPen(Palette::color(*outline), 1) : QPen(Qt::NoPen));
    painter.setBrush(m_kind.color());
    // A 1-point pen straddles the path, so the half-point inset keeps the whole outline inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
}

} // namespace mossgate
