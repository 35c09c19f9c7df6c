/*
 * Paints a plain rounded bar and takes its height from DiskBar, so a change of the bar's height
 * carries over to it.
 */
#include "overview/PlaceholderBar.h"

#include "overview/DiskBar.h"
#include "widgets/Palette.h"

#include <QPainter>

namespace mossgate {

PlaceholderBar::PlaceholderBar(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(DiskBar::barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PlaceholderBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Looked up at each paint and not stored, so a repaint uses the current palette.
    painter.setBrush(Palette::color(Color::surfaceSecondary));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
}

} // namespace mossgate
