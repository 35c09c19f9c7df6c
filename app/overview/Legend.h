#pragma once

#include "overview/DiskSegment.h"

#include <QList>
#include <QWidget>

namespace mossgate {

class FlowLayout;

// One entry per segment, in order: a swatch in the segment's colour, its name and its size, wrapped into
// rows as the width requires.
class Legend : public QWidget {
    Q_OBJECT
public:
    explicit Legend(QWidget* parent = nullptr);

    void setSegments(const QList<DiskSegment>& segments);
    const QList<DiskSegment>& segments() const { return m_segments; }

    static constexpr qreal spacing = 16;
    static constexpr qreal lineSpacing = 8;

private:
    QList<DiskSegment> m_segments;
    FlowLayout* m_flow;
};

} // namespace mossgate
