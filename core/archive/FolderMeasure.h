#pragma once

#include <QtGlobal>

namespace vellumtide {

struct WalkItem;

// What a walk of a folder counted: its regular files, their bytes, and every item below it that a
// copy keeps (folders, links and FIFOs included, sockets not).
struct FolderMeasure {
    qint64 files = 0;
    qint64 bytes = 0;
    qint64 entries = 0;

    // Counts `item` when a copy keeps it.
    void count(const WalkItem& item);

    bool operator==(const FolderMeasure&) const = default;
};

} // namespace vellumtide
