/*
 * Fills the largest ellipse that fits a fixed square, without an outline; a repaint is enough to
 * pick up a changed palette.
 */
#include "widgets/StatusDot.h"

#include <QPainter>

namespace mossgate {

StatusDot::StatusDot(Color color, int diameter, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
{
    setFixedSize(diameter, diameter);
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(m_color));
    painter.drawEllipse(rect());
}

} // namespace mossgate
