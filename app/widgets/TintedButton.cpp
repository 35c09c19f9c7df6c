/*
 * Replaces the style's painting of a push button with its own fill, text and focus ring. sizeHint
 * adds the same padding for every platform style, and paintEvent picks the text colour from the
 * fill's luminance through textOn.
 */
#include "widgets/TintedButton.h"

#include "widgets/Palette.h"

#include <QPainter>

#include <cmath>

namespace mossgate {

namespace {
constexpr int buttonHorizontalPadding = 12;
constexpr int buttonVerticalPadding = 5;
constexpr qreal cornerRadius = 6;
constexpr qreal pressedDarkening = 115; // percent, as QColor::darker takes it

// White where it reads on the fill; the light fills of the dark appearance take the dark background's
// colour instead.
QColor textOn(const QColor& fill)
{
    // White on luminance L has the contrast 1.05 / (L + 0.05), which at 0.18 is about 4.57.
    constexpr double whiteNeedsDarkness = 0.18; // relative luminance at which white reaches 4.5:1
    const auto linear = [](qreal value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The weights sum to 1, so a grey of 0.5 has the luminance linear(0.5), about 0.21, and takes
    // the dark text.
    const double luminance
        = 0.2126 * linear(fill.redF()) + 0.7152 * linear(fill.greenF()) + 0.0722 * linear(fill.blueF());
    return luminance <= whiteNeedsDarkness ? QColor(Qt::white)
                                           : Palette::color(Color::appBackground, ColorScheme::dark);
}
} // namespace

TintedButton::TintedButton(const QString& text, Color tint, const QFont& font, QWidget* parent)
    : QPushButton(text, parent)
    , m_tint(tint)
{
    setFont(font);
    // Inside a dialog a push button is auto-default otherwise, and Enter could press it.
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
}

QSize TintedButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return { metrics.horizontalAdvance(text()) + 2 * buttonHorizontalPadding,
        metrics.height() + 2 * buttonVerticalPadding };
}

void TintedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so fill and text fade together.
    if (!isEnabled()) painter.setOpacity(Palette::disabledOpacity);
    QColor fill = Palette::color(m_tint);
    if (isDown()) fill = fill.darker(pressedDarkening);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // Chosen from the tint before darkening, so the text does not change colour while the button
    // is pressed.
    painter.setPen(textOn(Palette::color(m_tint)));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        painter.setPen(QPen(Palette::color(Color::accent), 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole ring within
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
    }
}

} // namespace mossgate
