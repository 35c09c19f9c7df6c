#pragma once

#include <QString>
#include <QStringList>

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
// How a restore gave permissions that nothing vouched for: never wider than their owner's.
enum class OwnerOnly {
    no, // the archive's record vouched for them
    ownerBits, // each item kept only its owner's bits of the permissions the archive shows
    fixed, // the archive shows one mode for every item: files got 600, folders 700
};
struct Finished {
    QString destinationDescription; // names where the copy now is
    bool permissionsKept = true; // false on a drive that cannot keep them (FAT, exFAT, many shares)
    qint64 linksLeftOut = 0; // the symbolic links a drive without them could not hold
    OwnerOnly ownerOnly = OwnerOnly::no;
    // What the archive's drive did not keep is in the list beside the copy, for the restore.
    bool keptBeside = false;
    // A file with more than one name got a copy for each, as the drive cannot hold hard links.
    bool hardLinksSplit = false;
    // The setuid, setgid and sticky bits that a restore did not give back, or that an archive holds and a
    // restore will not give back (a folder's sticky bit it gives back), each with its item ("the setgid
    // bit of shared (2775)").
    QStringList specialModesLeftOut = {};
    // The sticky bits a restore gave back to folders, named so too: only a file's owner may remove it there.
    QStringList stickyBitsKept = {};
    // A restore whose record was made before archives kept what they proved: nothing told whether
    // what came back is what was archived.
    bool contentUnproved = false;
    // A restore's groups of names that shared one file when archived and came back as separate files,
    // each in words ("src/hard-a and src/hard-b").
    QStringList sharedFilesApart = {};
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
