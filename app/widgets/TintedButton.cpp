#include "widgets/TintedButton.h"

#include <QPainter>

namespace mossgate {

namespace {
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 5;
constexpr qreal cornerRadius = 6;
constexpr qreal disabledOpacity = 0.45;
constexpr qreal pressedDarkening = 115; // percent, as QColor::darker takes it
} // namespace

TintedButton::TintedButton(const QString& text, Color tint, const QFont& font, QWidget* parent)
    : QPushButton(text, parent)
    , m_tint(tint)
{
    setFont(font);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
}

QSize TintedButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return { metrics.horizontalAdvance(text()) + 2 * horizontalPadding,
        metrics.height() + 2 * verticalPadding };
}

void TintedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(disabledOpacity);
    QColor fill = Palette::color(m_tint);
    if (isDown()) fill = fill.darker(pressedDarkening);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        painter.setPen(QPen(Palette::color(Color::accent), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
    }
}

} // namespace mossgate
