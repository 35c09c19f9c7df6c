#pragma once

#include "archive/ArchiveEvent.h"
#include "archive/CopiesInProgress.h"
#include "archive/FolderMeasure.h"
#include "archive/KeptBeside.h"
#include "scan/DirectoryReader.h"
#include "trash/TrashService.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <stop_token>

namespace vellumtide {

class ArchiveTask;
class DriveDemands;

// Writes down where an archive's copy is and what the list beside it keeps, once the copy is verified
// and bears its name and before the original goes to the Trash. Throws Error in words when it could
// not: the original then stays.
using RecordArchive = std::function<void(const KeptBeside& kept)>;

namespace ArchiveService {

// One running archive or restore. cancel() stops the copy before the original or the final place is
// touched, and no event follows the cancellation; dropping the last reference cancels too, without
// waiting for the run. Once the copy is taking its final name, a cancel comes too late: it returns
// false and changes nothing, and the run's Finished or Failed still comes.
class ArchiveRun {
public:
    virtual ~ArchiveRun() = default;
    virtual bool cancel() = 0;
};

// Copies `folder` into `destination` under the folder's own (real) name, verifies the copy, has
// `record` write it down and moves the original to the Trash, reporting Progress, Verifying and one
// Finished (the new folder's path) or Failed to `sink` from the run's own thread. Returns at once.
std::shared_ptr<ArchiveRun> archive(
    const QString& folder, const QString& destination, ArchiveEventSink sink, RecordArchive record = {});

// Copies the archived copy `folder` back into `destination` and verifies it; `folder` is never changed.
// `recorded` is what the archive's record says its list beside the copy keeps, when it says so. Before
// anything is made in `destination`, a link in the archive's place is refused, and the archive's listing
// (names, kinds, sizes, permissions, links) is held against what the record proved. Once the copy bears
// its name, the record `record` (when given) of the archive list beside the record of copies in progress
// is marked restored there, before the copy is forgotten: a restore killed at any later moment leaves a
// record that says so, and one killed before has the next start mark it.
std::shared_ptr<ArchiveRun> restore(const QString& folder, const QString& destination, ArchiveEventSink sink,
    const std::optional<KeptBeside>& recorded = {}, const QUuid& record = {});

// Where a transfer meets the file system, replaceable so tests can refuse a folder or the Trash, look
// at the copy before it is proved, keep the record of copies in progress elsewhere, or play a drive
// that ignores or refuses modes or cannot write a folder to disk.
struct TransferSeams {
    DirectoryOpener opener;
    TrashService::Steps trash;
    std::function<void(const QString& copy)> beforeVerifying;
    CopiesInProgress copies;
    RecordArchive record; // an archive's step before the original goes; none records nothing
    std::function<int(const char* path, mode_t mode)> setMode; // chmod(2) when empty
    std::function<int(const QString& folder)> syncCopy; // FolderCopy::syncFileSystem when empty
    std::function<int(const QString& folder)> syncFolder; // StoredFile::syncFolder when empty
    std::function<int(const QString& staged, const QString& finalPath)>
        place; // StagedFolder::place when empty
    // Called as each step of the placement has been taken ("proved", "placing recorded", "copy placed",
    // "list placed", "synced", "looked at", "trashed", and a restore's "restored" once its record is
    // marked), so that a test can end the process there.
    std::function<void(const char* step)> afterStep;
};

// The common body of archive (isArchive) and restore. The copy is recorded as in progress, made under
// a hidden name in `into` (each file hashed as it is read), written to disk, read back and compared
// with the source (path, kind, link text, SHA-256 of every file, and permissions where the destination
// keeps them; links only where it holds them, as scratch items there show before the copy, which also
// refuse in words a copy whose names the destination cannot hold), and only
// then renamed to its final name and that name synced; an archive's record is written next, and only
// then does the original go to the Trash. What the copy and its list are to be named, and where the
// original is, is written into the record of copies in progress before the first rename and stays there
// until the run has ended, so that a run killed at any step is finished or taken back whole at the next
// start (CopiesInProgress::cleanUp). A file with several names is copied once and linked under the
// others where the destination holds hard links. A copy cut short is removed; one that does not prove whole,
// that could not be written to disk or whose name could not be synced, is kept for the user to look at.
// Finished says whether the permissions were kept and how many links were left out. A destination at
// or inside the source is refused.
std::shared_ptr<ArchiveTask> transfer(const QString& source, const QString& into, bool isArchive,
    ArchiveEventSink sink, const TransferSeams& seams = {}, const std::optional<KeptBeside>& recorded = {},
    const QUuid& restoring = {});

// Counts what lies below `folder`, and notes in `demands`, when given, what a copy of it asks of its
// drive. Throws CancellationError when `stop` is requested and Error when a folder below cannot be read:
// a count that skipped it would pass a copy that lacks it.
FolderMeasure measure(const QString& folder, std::stop_token stop = {}, const DirectoryOpener& opener = {},
    const DestinationDrive& drive = {}, DriveDemands* demands = nullptr);

} // namespace ArchiveService

// An archive not started yet: calling it with a sink and the step that records the archive starts the
// run. It lets a consumer decline a run without anything being copied.
using ArchiveStream
    = std::function<std::shared_ptr<ArchiveService::ArchiveRun>(ArchiveEventSink, RecordArchive)>;

} // namespace vellumtide
