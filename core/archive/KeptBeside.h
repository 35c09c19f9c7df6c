#pragma once

#include <QtGlobal>

namespace vellumtide {

// What the drive of an archive's copy could not keep, and the list beside the copy (KeptModes) holds
// instead: the permissions of every item, and the symbolic links the drive left out. Nothing of it
// when the drive kept everything, and then there is no list.
struct KeptBeside {
    bool permissions = false;
    qint64 symbolicLinks = 0;

    // Whether a list beside the copy holds anything.
    bool any() const { return permissions || symbolicLinks > 0; }

    bool operator==(const KeptBeside&) const = default;
};

} // namespace vellumtide
