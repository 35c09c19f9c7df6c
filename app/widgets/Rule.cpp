/*
 * Fills its one-pixel height with a translucent palette colour, looked up at each paint so a
 * repaint follows the appearance.
 */
#include "widgets/Rule.h"

#include <QPainter>

namespace mossgate {

Rule::Rule(Color color, qreal opacity, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_opacity(opacity)
{
    setFixedHeight(1);
}

void Rule::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::translucent(m_color, m_opacity));
}

} // namespace mossgate
