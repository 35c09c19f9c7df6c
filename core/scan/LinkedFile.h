#pragma once

#include <QtGlobal>

namespace vellumtide {

// A file (or a symbolic link) met by a measurement that has more than one link (st_nlink > 1). Its bytes go
// back to the disk only when every one of its links goes, so what a removal frees depends on where the others
// are. A measurement lists one per path: a file linked twice inside the measured folder is listed twice.
struct LinkedFile {
    quint64 device = 0;
    quint64 inode = 0;
    quint64 links = 0; // st_nlink when it was measured
    qint64 bytes = 0; // allocated, as the measurement counted them for this path

    bool operator==(const LinkedFile&) const = default;
};

} // namespace vellumtide
