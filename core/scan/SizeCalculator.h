#pragma once

#include "scan/DirectoryReader.h"
#include "scan/FolderEntries.h"
#include "scan/Measurement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <stop_token>

namespace vellumtide {

class FolderWatcher;
class SizeHelpers;
class WalkWitness;

namespace SizeCalculator {

// What `of` takes on the disk: the allocated bytes (st_blocks × 512, not logical lengths, so a sparse file
// counts what it really occupies) of every entry at and below it, folders included where the file system
// gives them blocks of their own (ext4 gives each at least 4 KB; a tmpfs or btrfs none), since removing `of`
// frees those too; exactly what `du -B1 -s -l -P -x OF` reports where no bind mount lies below `of`:
// - symbolic links are never followed, also when `of` itself is one (it then measures its own blocks;
//   a trailing '/' on `of` does not make a link followed either); a link counts its own blocks;
// - an entry with several hard links counts once per path;
// - hidden entries and bundle contents count like any other;
// - a mount point at or below `of` (another file system, or a bind mount) is not measured through:
//   what lies there is not the item's, so an `of` that is itself one measures 0;
// - a regular file given as `of` measures itself; a missing `of` measures 0.
// Unreadable folders and entries are passed over silently, a folder's own blocks with it; a folder whose
// listing fails part-way is unreadable too and measures 0, as one that could not be opened, never the part
// that was listed.
//
// Checks `stop` before every 512th entry and throws CancellationError when it was requested, so a
// tree of fewer than 512 entries is always measured completely. Blocks for the whole walk: call it
// from a worker thread. Keeps no state, so any number may run at once.
qint64 size(const QString& of, std::stop_token stop = {});

// The same size, with the files among them that have several links (see Measurement), from which what
// removing `of` frees follows. A folder whose listing failed lists none of its files, as it counts none.
Measurement measurement(const QString& of, std::stop_token stop = {});

// The same, except that a file with several hard links below `of` counts once, as `du` counts it: the size
// of an installation whose files are hard links into a shared store (a Flatpak's deployment).
qint64 sizeCountingFilesOnce(const QString& of, std::stop_token stop = {});

// The same, with `helpers` taking subfolders over whenever one of them is idle, so that a large tree is
// measured on several processors. Returns once every part has ended.
qint64 size(const QString& of, SizeHelpers& helpers, std::stop_token stop = {});
Measurement measurement(const QString& of, SizeHelpers& helpers, std::stop_token stop = {});

// The same, `watcher` shown every folder at and below `of` that it looks into as the walk lists it (see
// FolderWatcher), from whichever of the walk's threads lists it; nothing when `of` is no folder the walk
// opens. Each folder opens through `opener` where one is given (a test's, which tells another file system
// by its device only, and a bind mount not at all).
Measurement measurement(const QString& of, SizeHelpers& helpers, std::stop_token stop, FolderWatcher* watcher,
    const DirectoryOpener& opener = {});

// The same on the calling thread alone, `watcher` (where not null) riding on it as above and `witness` shown
// every folder and file the walk meets, what it could not read and what it does not go through (see
// WalkWitness); what the witness throws ends the walk.
Measurement measurement(
    const QString& of, std::stop_token stop, FolderWatcher* watcher, WalkWitness& witness);

// The same, each folder listed through `read`: the seam through which tests make a listing fail.
qint64 size(const QString& of, FolderEntries::ReadBatch read, SizeHelpers& helpers);

// The size of `of` followed by the size of each of `inside`, each exactly what size() gives for it,
// in one walk where they are folders below `of` (a project and the items inside it); any other
// entry of `inside` is measured on its own.
QList<qint64> sizes(
    const QString& of, const QStringList& inside, SizeHelpers& helpers, std::stop_token stop = {});
// The same, each a Measurement; `watchers[i]`, where there is one and it is not null, is shown the folders
// of `inside[i]` as `measurement` shows them, and `opener` opens every folder.
QList<Measurement> measurements(const QString& of, const QStringList& inside, SizeHelpers& helpers,
    std::stop_token stop = {}, const QList<FolderWatcher*>& watchers = {},
    const DirectoryOpener& opener = {});

} // namespace SizeCalculator

} // namespace vellumtide
