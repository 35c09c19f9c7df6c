#pragma once

#include "archive/ArchiveEvent.h"
#include "archive/CopyDigest.h"
#include "archive/DestinationDrive.h"
#include "archive/FolderWalk.h"

#include <QByteArray>
#include <QString>

#include <stop_token>

namespace vellumtide {

// The local copy of a folder tree, as an archive or a restore makes it.
namespace FolderCopy {

// Copies everything below `source` into the existing, empty folder `target` on `drive`, then gives
// `target` the mode and modification time of `source`. Folders, regular files (content, mode,
// modification time), symbolic links (their text, unchanged) and FIFOs are recreated, modes only where
// the drive keeps them; what the drive does not hold (sockets, and links on a drive without them) is
// left out; a device file fails the copy. Reports Progress to `emit` at most once per
// 8 MiB copied and once at the end (with an empty path), `totalBytes` in each. Checks `stop` before
// each item and between the chunks of a large file. Returns the digest of the source, each file
// hashed from the very bytes that were written to its copy, listing its items where `detail` asks.
// Throws CancellationError when stopped and Error with the reason otherwise; what was copied stays.
CopyDigest copyTree(const QString& source, const QString& target, qint64 totalBytes,
    const ArchiveEventSink& emit, std::stop_token stop, const DirectoryOpener& opener = {},
    const DestinationDrive& drive = {}, CopyDigest::Detail detail = CopyDigest::Detail::Sum);

// Copies the regular file `item` to the new file `target` (which must not exist) through `buffer`
// (of copyBufferSize bytes, read in chunks of copyChunkSize) and returns the SHA-256 of what it read.
QByteArray copyFile(const WalkItem& item, const QByteArray& target, std::stop_token stop, char* buffer,
    const DestinationDrive& drive = {});

inline constexpr size_t copyChunkSize = 1024 * 1024;
inline constexpr size_t copyBufferSize = 2 * copyChunkSize;

// Writes everything cached for the file system that holds `folder` to its disk; 0, or the errno of
// the failed open or of the write the disk reports as failed.
int syncFileSystem(const QString& folder);

} // namespace FolderCopy

} // namespace vellumtide
