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

QList<qreal> DiskBar::widths(const QList<DiskSegment>& segments, qint64 total, qreal width)
{
    const qreal available = width - gap * qreal(std::max<qsizetype>(segments.size() - 1, 0));
    const qreal divisor = qreal(std::max<qint64>(total, 1));
    QList<qreal> result;
    for (const DiskSegment& segment : segments)
        result << std::max(available * qreal(segment.bytes) / divisor, minimumSegmentWidth);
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
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].kind.kind == SegmentKind::Case::free)
            parts << QRectF(x, 0, segmentWidths[i], height()).toAlignedRect().intersected(rect());
        x += segmentWidths[i] + gap;
    }
    return parts;
}

QString DiskBar::helpAt(qreal x) const
{
    const QList<qreal> segmentWidths = widths(m_segments, m_total, width());
    qreal start = 0;
    for (qsizetype i = 0; i < segmentWidths.size(); ++i) {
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
