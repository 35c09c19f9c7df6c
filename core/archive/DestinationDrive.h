#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace vellumtide {

struct WalkItem;

// What the drive a local copy is made on keeps of a tree. FAT, exFAT and many shares show every item
// with one fixed mode and hold no symbolic links; a copy there keeps the rest, and the proof compares
// only what the drive keeps.
struct DestinationDrive {
    // Sets the mode of the item at `path` (never a link) as chmod(2) does: 0, or -1 with errno set. A
    // test plays a drive that ignores or refuses modes with it; chmod(2) when empty.
    std::function<int(const char* path, mode_t mode)> setMode;
    bool keepsModes = true; // where they are kept, a mode that cannot be set fails the copy
    bool keepsLinks = true;
    // Whether a file may have a second name there (hard links); where it may not, each name gets a
    // copy of its own.
    bool keepsHardLinks = true;

    // Finds out once what the drive of the existing folder `folder` keeps: two modes are set on a
    // scratch file there and read back, a scratch link is made and read back, and the scratch file is
    // given a second name; all are removed.
    // Throws Error when no scratch item can be made or removed there for another reason.
    static DestinationDrive probe(
        const QString& folder, std::function<int(const char* path, mode_t mode)> setMode = {});

    // Whether a copy on this drive holds `item`: never a socket, as no copy of one can work, and a link
    // only where the drive keeps links.
    bool holds(const WalkItem& item) const;

    // Sets the mode of `path` through setMode.
    int set(const QByteArray& path, mode_t mode) const;
};

} // namespace vellumtide
