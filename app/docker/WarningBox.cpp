/*
 * Paints a translucent rounded rectangle across the whole widget without an outline; child widgets
 * are painted afterwards and so appear on top of it.
 */
#include "docker/WarningBox.h"

#include "widgets/Palette.h"

#include <QPainter>

namespace mossgate {

namespace {
constexpr qreal warningCorner = 8;
constexpr qreal warningOpacity = 0.12;
} // namespace

void WarningBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::translucent(Color::danger, warningOpacity));
    painter.drawRoundedRect(rect(), warningCorner, warningCorner);
}

} // namespace mossgate
