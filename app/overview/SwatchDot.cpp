/*
 * Paints a dot of 8 by 8 in the colour of its kind. graphicParts and paintEvent test the same
 * field, so a dot is reported exactly when one is drawn.
 */
#include "overview/SwatchDot.h"

#include <QPainter>

namespace mossgate {

SwatchDot::SwatchDot(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(8, 8);
}

void SwatchDot::setKind(const std::optional<SegmentKind>& kind)
{
    m_kind = kind;
    update();
}

QVariantList SwatchDot::graphicParts() const
{
    if (!m_kind) return {};
    return { rect() };
}

void SwatchDot::paintEvent(QPaintEvent*)
{
    if (!m_kind) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_kind->color());
    painter.drawEllipse(rect());
}

} // namespace mossgate
