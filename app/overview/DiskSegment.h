#pragma once

#include "overview/SegmentKind.h"

#include <QString>

namespace mossgate {

// One coloured part of the home volume's capacity; a list holds each kind at most once. Its colour is
// its kind's, read when painting so that it follows the appearance.
struct DiskSegment {
    SegmentKind kind;
    QString name;
    qint64 bytes = 0;

    bool operator==(const DiskSegment&) const = default;
};

} // namespace mossgate
