#pragma once

#include "archive/ArchiveEvent.h"
#include "archive/FolderWalk.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stop_token>

namespace vellumtide {

// The local copy of a folder tree, as an archive or a restore makes it.
namespace FolderCopy {

// Copies everything below `source` into the existing, empty folder `target`, then gives `target`
// the mode and modification time of `source`. Folders, regular files (content, mode, modification
// time), symbolic links (their text, unchanged) and FIFOs are recreated; sockets are left out, as no
// copy of one can work; a device file fails the copy. Reports Progress to `emit` at most once per
// 8 MiB copied and once at the end (with an empty path), `totalBytes` in each. Checks `stop` before
// each item and between the chunks of a large file.
// Throws CancellationError when stopped and Error with the reason otherwise; what was copied stays.
void copyTree(const QString& source, const QString& target, qint64 totalBytes, const ArchiveEventSink& emit,
    std::stop_token stop, const DirectoryOpener& opener = {});

// What the copies of one tree share, so that small files pay neither for failing calls nor for a
// buffer each: which in-kernel copies are still worth trying (one refusal is remembered), and the
// buffer of the read/write loop, made on first use.
struct KernelCopy {
    bool clone = true;
    bool copyRange = true;
    std::unique_ptr<char[]> buffer;
};

// Copies the regular file `item` to the new file `target` (which must not exist): a clone where the
// file system shares blocks, else an in-kernel copy, else a read/write loop.
void copyFile(const WalkItem& item, const QByteArray& target, std::stop_token stop, KernelCopy& kernel);

// Writes everything cached for the file system that holds `folder` to its disk; throws Error when
// the disk reports a failed write.
void syncFileSystem(const QString& folder);

// Whether `item` is kept by a copy: sockets are not.
bool isCopied(const WalkItem& item);

} // namespace FolderCopy

} // namespace vellumtide
