#pragma once

#include "overview/DiskSegment.h"

#include <QList>
#include <QVariantList>
#include <QWidget>

namespace mossgate {

// The home volume's capacity as coloured segments side by side, each as wide as its share of `total`.
// Hovering a segment shows its name and size.
class DiskBar : public QWidget {
    Q_OBJECT
    // The segments, each of which must stand out from the card behind the bar (free space, whose fill is
    // nearly the card's own, by its outline), as rectangles in the bar's coordinates.
    Q_PROPERTY(QVariantList graphicParts READ graphicParts)
public:
    explicit DiskBar(QWidget* parent = nullptr);

    void setSegments(const QList<DiskSegment>& segments, qint64 total);
    const QList<DiskSegment>& segments() const { return m_segments; }

    static constexpr qreal gap = 2;
    static constexpr qreal minimumSegmentWidth = 3;
    static constexpr int barHeight = 14;

    // Each segment's width on a bar `width` points wide: its share of what the gaps leave, at least
    // 3 points, not rounded. What a segment raised to 3 points gains comes off the wider ones in
    // proportion, and segments that add up to more than `total` share the bar as they share their sum, so
    // the last one ends at the bar's end, never past it (only when the segments can't all have 3 points
    // do they run past it).
    static QList<qreal> widths(const QList<DiskSegment>& segments, qint64 total, qreal width);

    // The help text of the segment under `x`: its name, ": " and its size; empty between segments.
    QString helpAt(qreal x) const;

    QVariantList graphicParts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QList<DiskSegment> m_segments;
    qint64 m_total = 0;
};

} // namespace mossgate
