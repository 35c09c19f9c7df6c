#pragma once

#include "overview/SegmentKind.h"

#include <QVariantList>
#include <QWidget>

namespace mossgate {

// A 10-point rounded square in the kind's colour, outlined where the kind asks for it (free space, whose
// fill is nearly the card's own).
class LegendSwatch : public QWidget {
    Q_OBJECT
    // The parts that must stand out from the card behind the swatch, in its own coordinates: the whole
    // swatch, by its fill or, for free space, whose fill is nearly the card's own, by its outline.
    Q_PROPERTY(QVariantList graphicParts READ graphicParts)
public:
    LegendSwatch(SegmentKind kind, QWidget* parent);

    QVariantList graphicParts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SegmentKind m_kind;
};

} // namespace mossgate
