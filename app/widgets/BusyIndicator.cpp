/*
 * Draws an arc of 270 degrees and turns it clockwise by 30 degrees every 80 ms, so a full turn
 * takes 12 ticks, or 0.96 seconds. The timer runs from the show event to the hide event, so a
 * hidden spinner causes no repaints.
 */
#include "widgets/BusyIndicator.h"

#include "widgets/Palette.h"

#include <QPainter>

namespace mossgate {

namespace {
constexpr int stepDegrees = 30;
constexpr int stepMilliseconds = 80;
constexpr int arcDegrees = 270;
} // namespace

BusyIndicator::BusyIndicator(int diameter, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(diameter, diameter);
    m_turn.setInterval(stepMilliseconds);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        // The remainder keeps the angle below 360: 330 + 30 wraps to 0.
        m_angle = (m_angle + stepDegrees) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A diameter of 16 gives a line of 2, and 12 or less gives 1.5.
    const qreal lineWidth = std::max(1.5, width() / 8.0);
    painter.setPen(QPen(Palette::color(Color::textSecondary), lineWidth, Qt::SolidLine, Qt::RoundCap));
    // The pen is centred on the path, so without the inset half the line would be cut off at the
    // edge.
    const QRectF circle = QRectF(rect()).adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
    // QPainter counts arcs in sixteenths of a degree.
    painter.drawArc(circle, -m_angle * 16, arcDegrees * 16);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

} // namespace mossgate
