/*
 * Paints a single line of text in a palette colour, shortened to the width at hand unless eliding
 * is off. The setters only store a value and ask for a repaint; colour and shortened text are
 * worked out while painting. Painting and the tooltip both rely on shownText(), so they agree on
 * whether the text is cut.
 */
#include "widgets/LineLabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QtMath>

namespace mossgate {

namespace {
// Some fonts draw underscores below their stated descent; one more pixel keeps them inside the label.
int lineHeight(const QFontMetrics& metrics)
{
    return metrics.height() + 1;
}
} // namespace

LineLabel::LineLabel(
    const QString& text, const QFont& font, Color color, QWidget* parent, Qt::TextElideMode elideMode)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_elideMode(elideMode)
{
    setFont(font);
    // Ignored lets a layout squeeze an eliding label below its size hint; with ElideNone the width
    // stays at the full text.
    setSizePolicy(elideMode == Qt::ElideNone ? QSizePolicy::Fixed : QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void LineLabel::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    // The size hint follows the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void LineLabel::setColor(Color color)
{
    if (color == m_color) return;
    m_color = color;
    update();
}

void LineLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QString LineLabel::shownText() const
{
    if (m_elideMode == Qt::ElideNone) return m_text;
    return fontMetrics().elidedText(m_text, m_elideMode, contentsRect().width());
}

QSize LineLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    // The whole advance, fractions rounded up: eliding measures exactly, so a width rounded down would
    // cut a label that was given its full size hint.
    const int width = qCeil(QFontMetricsF(font()).horizontalAdvance(m_text));
    return QSize(width, lineHeight(metrics)).grownBy(margins);
}

QSize LineLabel::minimumSizeHint() const
{
    // An eliding label may shrink to no text width at all, yet keeps its line height.
    if (m_elideMode == Qt::ElideNone) return sizeHint();
    return QSize(0, lineHeight(fontMetrics())).grownBy(contentsMargins());
}

void LineLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Palette::color(m_color));
    painter.drawText(contentsRect(), int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shownText());
}

void LineLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

bool LineLabel::event(QEvent* event)
{
    // A tooltip set on the label wins; otherwise the full text shows only while it is cut, which
    // ElideNone rules out.
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty() || shownText() == m_text)
        return QWidget::event(event);
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), m_text, this);
    return true;
}

} // namespace mossgate
