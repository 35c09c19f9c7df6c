/*
 * Paints a card in two passes, the fill and then the border over it. paintEvent() hands the
 * widget's rectangle and colour to the static paint(), which keeps no state of its own.
 */
#include "widgets/CardBackground.h"

#include <QPainter>
#include <QScopeGuard>

namespace mossgate {

CardBackground::CardBackground(Color color, QWidget* parent)
    : QWidget(parent)
    , fill(color)
{
}

void CardBackground::setColor(Color color)
{
    fill = color;
    update();
}

void CardBackground::paint(QPainter& painter, const QRectF& rect, Color color)
{
    painter.save();
    // Gives the caller's painter back with its own pen, brush and render hints.
    const auto restore = qScopeGuard([&painter] { painter.restore(); });
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(color));
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    // A 1-point line centred half a point inside the edge stays within the card.
    painter.setPen(QPen(Palette::color(Color::border), 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius shrinks by the same half point as the rectangle, from 10 to 9.5, so the line's
    // curve runs parallel to the card's corner.
    painter.drawRoundedRect(inner, cornerRadius - 0.5, cornerRadius - 0.5);
}

void CardBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), fill);
}

} // namespace mossgate
