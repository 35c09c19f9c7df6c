#pragma once

#include "archive/DestinationDrive.h"

#include <QtGlobal>

namespace vellumtide {

struct WalkItem;

// What a walk of a folder counted: its regular files, their bytes, its symbolic links, and every item
// below it that a copy keeps (folders, links and FIFOs included, sockets not).
struct FolderMeasure {
    qint64 files = 0;
    qint64 bytes = 0;
    qint64 links = 0;
    qint64 entries = 0;

    // Counts `item` when a copy on `drive` holds it.
    void count(const WalkItem& item, const DestinationDrive& drive = {});

    bool operator==(const FolderMeasure&) const = default;
};

} // namespace vellumtide
