/*
 * Paints a small filled circle in the middle of a square widget, in a colour fixed by the running
 * state given at construction.
 */
#include "docker/ContainerStatusDot.h"

#include "widgets/Palette.h"

#include <QPainter>

namespace mossgate {

namespace {
constexpr int dotDiameter = 7;
constexpr qreal stoppedDotOpacity = 0.5;
} // namespace

ContainerStatusDot::ContainerStatusDot(bool running, int frame)
    : m_running(running)
{
    setFixedSize(frame, frame);
}

void ContainerStatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = m_running ? Palette::color(Color::success)
                                  : Palette::translucent(Color::textSecondary, stoppedDotOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Dividing by 2.0 keeps the half pixel: a frame of 16 puts the dot at 4.5, not 4.
    painter.drawEllipse(
        QRectF((width() - dotDiameter) / 2.0, (height() - dotDiameter) / 2.0, dotDiameter, dotDiameter));
}

} // namespace mossgate
