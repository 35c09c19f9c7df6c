#pragma once

#include "scan/LinkedFile.h"

#include <QList>
#include <QtGlobal>

namespace vellumtide {

// What a size walk found in a folder: its allocated bytes counted per path (its folders' own blocks among
// them), and the files among them that
// have links elsewhere too, from which what its removal frees is worked out (see FreedSpace).
struct Measurement {
    qint64 bytes = 0;
    QList<LinkedFile> linked = {};

    bool operator==(const Measurement&) const = default;
};

} // namespace vellumtide
