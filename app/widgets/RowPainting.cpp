/*
 * Measures and paints the parts of a row without keeping any state between calls. Functions that
 * change the painter's font, pen or hints restore them before returning. Both capsule functions
 * compute the width by the same formula, which must stay equal for the right-aligned one to end at
 * its edge.
 */
#include "widgets/RowPainting.h"

#include "widgets/Icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mossgate::RowPainting {

QColor translucentWhite(qreal opacity)
{
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    return white;
}

int textWidth(const QFont& font, const QString& text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

void paintText(
    QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
    painter.restore();
}

void paintSymbol(
    QPainter& painter, const QRect& frame, const QString& symbol, int points, const QColor& color)
{
    // Integer centring: in a frame 16 wide starting at 0 the centre is 7, so 13 points start at 7
    // - 6 = 1, leaving 1 pixel at the left and 2 at the right.
    const QRect target(frame.center().x() - points / 2, frame.center().y() - points / 2, points, points);
    painter.drawPixmap(
        target, Icons::tinted(symbol, color, target.size(), painter.device()->devicePixelRatioF()));
}

int paintCapsuleAt(QPainter& painter, int left, int centerY, const QString& text, const QFont& font,
    const QColor& textColor, const QColor& fill, QSize padding)
{
    // `padding` counts for each side: text 30 wide with a padding of 6 makes 42.
    const int width = textWidth(font, text) + 2 * padding.width();
    const int height = QFontMetrics(font).height() + 2 * padding.height();
    const QRectF capsule(left, centerY - height / 2.0, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A radius of half the height turns both ends into half circles.
    path.addRoundedRect(capsule, height / 2.0, height / 2.0);
    painter.fillPath(path, fill);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(capsule, Qt::AlignCenter, text);
    painter.restore();
    return width;
}

int paintCapsule(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
    const QColor& textColor, const QColor& fill, QSize padding)
{
    const int width = textWidth(font, text) + 2 * padding.width();
    // QRect::right() is the last pixel inside, hence the + 1: in a rect from 0 with width 100, a
    // capsule 40 wide starts at 99 + 1 - 40 = 60.
    return paintCapsuleAt(
        painter, rect.right() + 1 - width, rect.center().y(), text, font, textColor, fill, padding);
}

} // namespace mossgate::RowPainting
