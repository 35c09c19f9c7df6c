#pragma once

#include "overview/SegmentKind.h"

#include <QWidget>

namespace mossgate {

// A 10-point rounded square in the kind's colour; free space gets a border, since its fill is the
// card's own secondary surface.
class LegendSwatch : public QWidget {
public:
    LegendSwatch(SegmentKind kind, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SegmentKind m_kind;
};

} // namespace mossgate
