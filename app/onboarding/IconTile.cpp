/*
 * Paints a symbol in the accent colour, centred on a faint accent tile of fixed square size.
 * Colours and symbol are looked up on each paint, so none is cached here.
 */
#include "onboarding/IconTile.h"

#include "widgets/Icons.h"
#include "widgets/Palette.h"

#include <QPainter>

namespace mossgate {

IconTile::IconTile(const QString& symbol, int side, int points, std::optional<qreal> radius, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_points(points)
    , m_radius(radius)
{
    setFixedSize(side, side);
}

void IconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::translucent(Color::accent, 0.12));
    // Half the width turns the square into a circle: a side of 44 gives a radius of 22.
    const qreal radius = m_radius.value_or(width() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const QSize size(m_points, m_points);
    const QPixmap mark = Icons::tinted(m_symbol, Palette::color(Color::accent), size, devicePixelRatioF());
    painter.drawPixmap(QRect(QPoint((width() - m_points) / 2, (height() - m_points) / 2), size), mark);
}

} // namespace mossgate
