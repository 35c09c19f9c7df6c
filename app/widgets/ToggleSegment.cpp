/*
 * Paints a checkable tool button as a flat segment, without the style's button frame. The button's
 * own state (checked, down, hovered, focused) selects the colours at each paint, so no extra state
 * is kept here. The padding in sizeHint includes thumbInset, which paintEvent takes off again to
 * place the thumb.
 */
#include "widgets/ToggleSegment.h"

#include "widgets/Fonts.h"
#include "widgets/Palette.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace mossgate {

namespace {
constexpr int segmentPaddingX = 10;
constexpr int segmentPaddingY = 4;
constexpr int thumbInset = 2; // the track shows around the thumb
constexpr qreal thumbRadius = 4;
constexpr qreal hoverWash = 0.08;
constexpr qreal pressedWash = 0.14;
} // namespace

ToggleSegment::ToggleSegment(const QString& text, QWidget* parent)
    : QToolButton(parent)
{
    setText(text);
    setCheckable(true);
    setFont(Fonts::system(11));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint when the pointer enters or leaves, which the hover wash in paintEvent
    // depends on.
    setAttribute(Qt::WA_Hover);
}

QSize ToggleSegment::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Adds 24 to the text's width and 12 to its height: padding plus inset, on both sides.
    return { metrics.horizontalAdvance(text()) + 2 * (segmentPaddingX + thumbInset),
        metrics.height() + 2 * (segmentPaddingY + thumbInset) };
}

void ToggleSegment::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(Palette::disabledOpacity);
    const QRectF thumb = QRectF(rect()).adjusted(thumbInset, thumbInset, -thumbInset, -thumbInset);
    // Stays transparent for an idle segment, so the track shows through. The order below matters:
    // a checked segment keeps the selection colour even while pressed or hovered.
    QColor fill = Qt::transparent;
    if (isChecked())
        fill = Palette::color(Color::selection);
    else if (isDown())
        fill = Palette::translucent(Color::textPrimary, pressedWash);
    else if (underMouse() && isEnabled())
        fill = Palette::translucent(Color::textPrimary, hoverWash);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(thumb, thumbRadius, thumbRadius);
    painter.setPen(isChecked() ? QColor(Qt::white) : Palette::color(Color::textPrimary));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace mossgate
