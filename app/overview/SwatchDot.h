#pragma once

#include "overview/SegmentKind.h"

#include <QWidget>

#include <optional>

namespace mossgate {

// The dot in a tile's header, in a segment's colour read when painting; nothing without a segment.
class SwatchDot : public QWidget {
public:
    explicit SwatchDot(QWidget* parent);

    void setKind(const std::optional<SegmentKind>& kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<SegmentKind> m_kind;
};

} // namespace mossgate
