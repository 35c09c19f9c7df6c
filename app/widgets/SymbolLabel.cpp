/*
 * Paints a tinted pixmap in the middle of a frame whose size is fixed at construction. The setters
 * only schedule a repaint, and only on a real change, so a new symbol never moves the layout.
 */
#include "widgets/SymbolLabel.h"

#include "widgets/Icons.h"

#include <QPainter>

namespace mossgate {

SymbolLabel::SymbolLabel(const QString& symbol, int points, Color color, int frameWidth, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_points(points)
    , m_color(color)
{
    // At 12 points a frame width of 10 gives 10 by 14, and a width of 20 gives 20 by 20.
    setFixedSize(frameWidth, std::max(frameWidth, points + 2));
}

void SymbolLabel::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    update();
}

void SymbolLabel::setColor(Color color)
{
    if (color == m_color) return;
    m_color = color;
    update();
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    // A symbol the icon table does not know yet leaves the frame empty.
    if (Icons::icon(m_symbol).isNull()) return;
    const QSize size(m_points, m_points);
    const QPixmap mark = Icons::tinted(m_symbol, Palette::color(m_color), size, devicePixelRatioF());
    QPainter painter(this);
    const QRect target(QPoint(), size);
    painter.drawPixmap(QRect(target.translated(rect().center() - target.center())), mark);
}

} // namespace mossgate
