#pragma once

#include <QString>

#include <functional>
#include <variant>

namespace vellumtide {

// What an archive run reports while it copies, verifies and trashes a folder.
namespace ArchiveEvents {
struct Progress {
    qint64 copiedBytes = 0;
    qint64 totalBytes = 0;
    QString currentPath;
};
// The copy is complete and being proved: `checkedBytes` of its `totalBytes` are read back so far. The
// first one comes with nothing checked yet; more may follow as the check goes on.
struct Verifying {
    qint64 checkedBytes = 0;
    qint64 totalBytes = 0;
};
struct Finished {
    QString destinationDescription; // names where the copy now is
    bool permissionsKept = true; // false on a drive that cannot keep them (FAT, exFAT, many shares)
    qint64 linksLeftOut = 0; // the symbolic links a drive without them could not hold
    // A restore of a copy whose permissions were not kept and that no list beside it tells: every item
    // got the user's default permissions, none writable by the group or others.
    bool defaultPermissions = false;
    // What the archive's drive did not keep is in the list beside the copy, for the restore.
    bool keptBeside = false;
    // A file with more than one name got a copy for each, as the drive cannot hold hard links.
    bool hardLinksSplit = false;
};
struct Failed {
    QString message;
};
} // namespace ArchiveEvents

using ArchiveEvent = std::variant<ArchiveEvents::Progress, ArchiveEvents::Verifying, ArchiveEvents::Finished,
    ArchiveEvents::Failed>;

// Receives a run's events in order, from the run's own threads; no event follows Finished or Failed.
using ArchiveEventSink = std::function<void(const ArchiveEvent&)>;

// `message` as the end of a failure: with its full stop, unless it already ends a sentence.
QString asSentence(const QString& message);

// What a finished copy could not keep, as a sentence to follow the outcome (with its leading space);
// nothing when it kept everything.
QString notKeptNote(const ArchiveEvents::Finished& finished);

} // namespace vellumtide
