#pragma once

#include "archive/ArchiveEvent.h"
#include "archive/CopyDigest.h"
#include "archive/FolderWalk.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <stop_token>
#include <sys/types.h>

namespace vellumtide {

// The local copy of a folder tree, as an archive or a restore makes it.
namespace FolderCopy {

// How a copy gives its items their permission bits, and whether the destination keeps them.
struct Modes {
    // Sets the mode of the item at `path` (never a link) as chmod(2) does: 0, or -1 with errno set. A
    // test plays a drive that ignores or refuses modes with it; chmod(2) when empty.
    std::function<int(const char* path, mode_t mode)> set;
    // Where they are kept, a mode that cannot be set fails the copy; elsewhere it is left as the drive
    // gives it.
    bool kept = true;
};

// Whether the drive of `folder` keeps the permission bits it is given: two modes are set on a scratch
// file in `folder` and read back, and the file removed. Throws Error when no file can be made there.
bool keepsModes(const QString& folder, const Modes& modes = {});

// Copies everything below `source` into the existing, empty folder `target`, then gives `target`
// the mode and modification time of `source`; modes are set through `modes`. Folders, regular files (content,
// mode, modification time), symbolic links (their text, unchanged) and FIFOs are recreated; sockets are left
// out, as no copy of one can work; a device file fails the copy. Reports Progress to `emit` at most once per
// 8 MiB copied and once at the end (with an empty path), `totalBytes` in each. Checks `stop` before
// each item and between the chunks of a large file. Returns the digest of the source, each file
// hashed from the very bytes that were written to its copy.
// Throws CancellationError when stopped and Error with the reason otherwise; what was copied stays.
CopyDigest copyTree(const QString& source, const QString& target, qint64 totalBytes,
    const ArchiveEventSink& emit, std::stop_token stop, const DirectoryOpener& opener = {},
    const Modes& modes = {});

// Copies the regular file `item` to the new file `target` (which must not exist) through `buffer`
// (of copyBufferSize bytes, read in chunks of copyChunkSize) and returns the SHA-256 of what it read.
QByteArray copyFile(const WalkItem& item, const QByteArray& target, std::stop_token stop, char* buffer,
    const Modes& modes = {});

inline constexpr size_t copyChunkSize = 1024 * 1024;
inline constexpr size_t copyBufferSize = 2 * copyChunkSize;

// Writes everything cached for the file system that holds `folder` to its disk; 0, or the errno of
// the failed open or of the write the disk reports as failed.
int syncFileSystem(const QString& folder);

// Whether `item` is kept by a copy: sockets are not.
bool isCopied(const WalkItem& item);

} // namespace FolderCopy

} // namespace vellumtide
