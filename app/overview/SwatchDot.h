#pragma once

#include "overview/SegmentKind.h"

#include <QVariantList>
#include <QWidget>

#include <optional>

namespace mossgate {

// The dot in a tile's header, in a segment's colour read when painting; nothing without a segment.
class SwatchDot : public QWidget {
    Q_OBJECT
    // The dot, which must stand out from the tile behind it, in its own coordinates; none without a kind.
    Q_PROPERTY(QVariantList graphicParts READ graphicParts)
public:
    explicit SwatchDot(QWidget* parent);

    void setKind(const std::optional<SegmentKind>& kind);
    QVariantList graphicParts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<SegmentKind> m_kind;
};

} // namespace mossgate
