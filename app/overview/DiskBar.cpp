/*
 * Draws disk segments as a row of rounded blocks and names the one under the pointer in a tooltip.
 * Painting, `graphicParts` and `helpAt` each recompute the layout through `widths` and step by
 * segment width plus gap, so what is drawn, reported and hovered lines up. `setSegments` stores
 * new data and schedules the repaint.
 */
#include "overview/DiskBar.h"

#include "widgets/Palette.h"

#include "base/ByteCountFormatter.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <optional>

namespace mossgate {

DiskBar::DiskBar(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DiskBar::setSegments(const QList<DiskSegment>& segments, qint64 total)
{
    if (segments == m_segments && total == m_total) return;
    m_segments = segments;
    m_total = total;
    update();
}

// Shares out the length by bytes, but gives no segment less than `minimumSegmentWidth`. Each pass
// takes the raised segments' minimums off the length and splits the remainder among the others,
// which may push further ones below the minimum. A raised segment stays raised, so the loop ends
// after at most one pass per segment plus one.
QList<qreal> DiskBar::widths(const QList<DiskSegment>& segments, qint64 total, qreal width)
{
    const qreal available = width - gap * qreal(std::max<qsizetype>(segments.size() - 1, 0));
    qreal sum = 0;
    for (const DiskSegment& segment : segments)
        sum += qreal(std::max<qint64>(segment.bytes, 0));
    // The sum wins when it exceeds the total, and 1 avoids a division by zero. With 200 available,
    // a total of 100 and segments of 30 and 20 bytes, the length is 200 * 50 / 100 = 100, split 60
    // and 40 if both reach the minimum.
    const qreal divisor = std::max({ qreal(total), sum, qreal(1) });
    // The length the segments take together; the rest of the bar, if any, is the total's part no
    // segment names.
    const qreal length = available * sum / divisor;
    QList<bool> raised(segments.size(), false);
    QList<qreal> result(segments.size(), minimumSegmentWidth);
    for (bool changed = true; changed;) {
        changed = false;
        qreal shared = length;
        qreal sharedBytes = 0;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (raised[i])
                shared -= minimumSegmentWidth;
            else
                sharedBytes += qreal(std::max<qint64>(segments[i].bytes, 0));
        }
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (raised[i]) continue;
            // With no bytes left to share, the share is 0 and the segment falls back to the
            // minimum.
            const qreal share
                = sharedBytes > 0 ? shared * qreal(std::max<qint64>(segments[i].bytes, 0)) / sharedBytes : 0;
            if (share < minimumSegmentWidth) {
                raised[i] = true;
                changed = true;
            }
            result[i] = std::max(share, minimumSegmentWidth);
        }
    }
    return result;
}

void DiskBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QList<qreal> segmentWidths = widths(m_segments, m_total, width());
    qreal x = 0;
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const std::optional<Color> outline = m_segments[i].kind.outline();
        // A line is drawn on its rectangle's edge: half a point in, so that all of it shows.
        painter.setPen(outline ? QPen(Palette::color(*outline), 1) : QPen(Qt::NoPen));
        painter.setBrush(m_segments[i].kind.color());
        const qreal inset = outline ? 0.5 : 0;
        painter.drawRoundedRect(
            QRectF(x, 0, segmentWidths[i], height()).adjusted(inset, inset, -inset, -inset), 4, 4);
        x += segmentWidths[i] + gap;
    }
}

QVariantList DiskBar::graphicParts() const
{
    const QList<qreal> segmentWidths = widths(m_segments, m_total, width());
    QVariantList parts;
    qreal x = 0;
    for (const qreal segmentWidth : segmentWidths) {
        // Rounded outward to whole pixels, then clipped to the widget.
        parts << QRectF(x, 0, segmentWidth, height()).toAlignedRect().intersected(rect());
        x += segmentWidth + gap;
    }
    return parts;
}

QString DiskBar::helpAt(qreal x) const
{
    const QList<qreal> segmentWidths = widths(m_segments, m_total, width());
    qreal start = 0;
    for (qsizetype i = 0; i < segmentWidths.size(); ++i) {
        // The end is exclusive and a gap belongs to no segment, so there the text is empty and the
        // tooltip hides.
        if (x >= start && x < start + segmentWidths[i])
            return tr("%1: %2").arg(
                m_segments[i].name, vellumtide::ByteCountFormatter::string(m_segments[i].bytes));
        start += segmentWidths[i] + gap;
    }
    return {};
}

bool DiskBar::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    if (const QString text = helpAt(help->pos().x()); !text.isEmpty())
        QToolTip::showText(help->globalPos(), text, this);
    else
        QToolTip::hideText();
    return true;
}

} // namespace mossgate
