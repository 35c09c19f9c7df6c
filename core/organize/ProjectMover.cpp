#include "organize/ProjectMover.h"

#include "agents/AgentRelinker.h"
#include "base/ErrnoText.h"
#include "base/ExclusiveRename.h"
#include "base/PathContainment.h"
#include "organize/OrganizePaths.h"
#include "organize/ProjectMoverError.h"
#include "organize/WorktreeLinks.h"
#include "trash/FileHandle.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef Q_OS_MACOS
#include <cstdio>
#else
#include <sys/sysmacros.h>
#endif

namespace vellumtide::ProjectMover {

namespace {

using OrganizePaths::entryExists;
using OrganizePaths::parentOf;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool exists(const QString& path)
{
    struct stat info { };
    return ::stat(native(path).constData(), &info) == 0;
}

#ifdef O_PATH
constexpr int folderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const struct stat& info)
{
    return { info.st_dev, info.st_ino };
}

// A folder as the checks saw it: its path with every link resolved, and what it was.
struct CheckedFolder {
    QString given;
    QByteArray resolved;
    Identity identity;
};

// What a rename needs to find again exactly what was checked.
struct CheckedRename {
    CheckedFolder sourceParent;
    QByteArray sourceName;
    Identity source;
    CheckedFolder existingAncestor; // the destination's nearest folder that exists
    QStringList foldersToCreate; // below it, outermost first
    QByteArray destinationName;
    QString destination;
};

[[noreturn]] void failReplaced(const QString& path)
{
    throw ProjectMoverError(
        path + QStringLiteral(" was replaced after it was checked, so nothing was moved."));
}

CheckedFolder checkFolder(const QString& path)
{
    char resolved[PATH_MAX];
    struct stat info { };
    if (!::realpath(native(path).constData(), resolved) || ::stat(resolved, &info) != 0
        || !S_ISDIR(info.st_mode))
        throw ProjectMoverError(path + QStringLiteral(" does not exist."));
    return { path, QByteArray(resolved), identityOf(info) };
}

CheckedRename checkRename(const QString& from, const QString& to)
{
    struct stat info { };
    if (::lstat(native(from).constData(), &info) != 0)
        throw ProjectMoverError(from + QStringLiteral(" does not exist."));
    const QStringList missing = createMissingParents(parentOf(to));
    const QString ancestor = missing.isEmpty() ? parentOf(to) : parentOf(missing.first());
    CheckedRename checked { checkFolder(parentOf(from)), native(OrganizePaths::lastComponent(from)),
        identityOf(info), checkFolder(ancestor), missing, native(OrganizePaths::lastComponent(to)), to };
    return checked;
}

// Opens the checked folder again one name at a time from the root, never through a link, and only while
// it is still the folder that was checked: a link or another folder put in its place after the checks
// fails the move before anything changed.
FileHandle reopen(const CheckedFolder& folder)
{
    FileHandle handle(::open("/", folderFlags));
    for (const QByteArray& name : folder.resolved.split('/')) {
        if (name.isEmpty() || !handle.isValid()) continue;
        handle = FileHandle(::openat(handle.get(), name.constData(), folderFlags));
    }
    struct stat info { };
    if (!handle.isValid() || ::fstat(handle.get(), &info) != 0 || identityOf(info) != folder.identity)
        failReplaced(folder.given);
    return handle;
}

[[noreturn]] void failRename(int error, const QString& to)
{
    if (error == EEXIST || error == ENOTEMPTY)
        throw ProjectMoverError(to + QStringLiteral(" already exists."));
    if (error == EXDEV) throw ProjectMoverError(QStringLiteral("The destination is on another disk."));
    throw ProjectMoverError(QStringLiteral("Could not move the folder to ") + to + QStringLiteral(": ")
        + errnoText(error) + u'.');
}

// Takes away the folders made below `ancestor` (outermost first), innermost first, while empty.
void removeMade(int ancestor, const QStringList& folders)
{
    QList<QByteArray> names;
    for (const QString& folder : folders)
        names.append(native(OrganizePaths::lastComponent(folder)));
    std::vector<FileHandle> handles;
    int at = ancestor;
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        handles.emplace_back(::openat(at, names[i].constData(), folderFlags));
        if (!handles.back().isValid()) return;
        at = handles.back().get();
    }
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        const int parent = i == 0 ? ancestor : handles[static_cast<size_t>(i - 1)].get();
        ::unlinkat(parent, names[i].constData(), AT_REMOVEDIR);
    }
}

// Makes the missing folders below the ancestor and renames, all through handles of the checked folders.
void renameChecked(const CheckedRename& checked)
{
    const FileHandle sourceParent = reopen(checked.sourceParent);
    struct stat info { };
    if (::fstatat(sourceParent.get(), checked.sourceName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISDIR(info.st_mode) || identityOf(info) != checked.source)
        failReplaced(checked.sourceParent.given + u'/' + QFile::decodeName(checked.sourceName));
    const FileHandle ancestor = reopen(checked.existingAncestor);
    FileHandle made;
    int parent = ancestor.get();
    for (qsizetype i = 0; i < checked.foldersToCreate.size(); ++i) {
        const QByteArray name = native(OrganizePaths::lastComponent(checked.foldersToCreate[i]));
        if (::mkdirat(parent, name.constData(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            removeMade(ancestor.get(), checked.foldersToCreate.first(i));
            throw ProjectMoverError(QStringLiteral("Could not create the folder ")
                + checked.foldersToCreate[i] + QStringLiteral(": ") + errnoText(error) + u'.');
        }
        made = FileHandle(::openat(parent, name.constData(), folderFlags));
        if (!made.isValid()) {
            removeMade(ancestor.get(), checked.foldersToCreate.first(i + 1));
            failReplaced(checked.destination);
        }
        parent = made.get();
    }
    if (const int error = renameExclusively(sourceParent.get(), checked.sourceName.constData(), parent,
            checked.destinationName.constData())) {
        removeMade(ancestor.get(), checked.foldersToCreate);
        failRename(error, checked.destination);
    }
}

void rename(const QString& from, const QString& to)
{
    renameChecked(checkRename(from, to));
}

QString worktreeWords(const WorktreeLinks::Group& group, const QString& problem)
{
    return QStringLiteral("git could not repair the links of ") + OrganizePaths::lastComponent(group.folder)
        + QStringLiteral(" to the worktrees of its repository (") + problem + u')';
}

// After the rename: git's worktree links mended, or the folder back where it was and the move refused.
void mendWorktreesOrGoBack(
    const QList<WorktreeLinks::Group>& groups, const MoveRecord& record, const Hooks& hooks)
{
    for (const WorktreeLinks::Group& group : groups) {
        const std::optional<QString> problem = WorktreeLinks::repairWithin(group, record.destination);
        if (!problem) continue;
        try {
            rename(record.destination, record.source);
        } catch (const Error& error) {
            if (hooks.notice)
                hooks.notice(worktreeWords(group, *problem)
                    + QStringLiteral(", and the folder could not go back: ") + error.message());
            return;
        }
        // What git changed before it failed points at the destination: mended back, as far as it goes.
        for (const WorktreeLinks::Group& each : groups)
            WorktreeLinks::repairWithin(each, record.source);
        removeCreatedFolders(record.createdFolders);
        throw ProjectMoverError(worktreeWords(group, *problem) + QStringLiteral(", so it was moved back to ")
            + record.source + u'.');
    }
}

struct VolumeId {
    dev_t device = 0;
    quint64 mount = 0;
    bool operator==(const VolumeId&) const = default;
};

std::optional<VolumeId> volumeOf(const QString& path)
{
#ifdef STATX_MNT_ID
    struct statx info { };
    if (::statx(AT_FDCWD, native(path).constData(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &info) != 0)
        return std::nullopt;
    const quint64 mount = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0;
    return VolumeId { makedev(info.stx_dev_major, info.stx_dev_minor), mount };
#else
    struct stat info { };
    if (::stat(native(path).constData(), &info) != 0) return std::nullopt;
    return VolumeId { info.st_dev, 0 };
#endif
}

// After an undo's rename: the folder is back, so a link git can't mend is said rather than undone.
void mendAfterUndo(const QList<WorktreeLinks::Group>& groups, const QString& back, const Hooks& hooks)
{
    for (const WorktreeLinks::Group& group : groups) {
        const std::optional<QString> problem = WorktreeLinks::repairWithin(group, back);
        if (problem && hooks.notice)
            hooks.notice(worktreeWords(group, *problem)
                + QStringLiteral(": run \"git worktree repair\" in the repository to mend them."));
    }
}

} // namespace

void validate(const QString& source, const QString& destination)
{
    struct stat info { };
    if (::stat(native(source).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw ProjectMoverError(source + QStringLiteral(" does not exist."));
    if (::lstat(native(source).constData(), &info) == 0 && S_ISLNK(info.st_mode))
        throw ProjectMoverError(source + QStringLiteral(" is a symbolic link."));
    if (entryExists(destination)) throw ProjectMoverError(destination + QStringLiteral(" already exists."));
    if (PathContainment::liesIn(destination, source))
        throw ProjectMoverError(QStringLiteral("Cannot move a folder into itself."));
    if (!sameVolume(source, destination))
        throw ProjectMoverError(QStringLiteral("The destination is on another disk."));
}

MoveRecord move(const QString& source, const QString& destination, const AgentRelinker& relinker,
    const ProcessLister::WorkingProcesses& processes, const QString& projectsFolder, const Hooks& hooks)
{
    validate(source, destination);
    if (projectsFolder.isEmpty() || !PathContainment::liesIn(destination, projectsFolder))
        throw ProjectMoverError(destination + QStringLiteral(" is outside the projects folder."));
    if (const auto busy = ProcessLister::busyText(source, processes))
        throw ProjectMoverError(*busy + QStringLiteral(" is running inside ") + source + u'.');
    const CheckedRename checked = checkRename(source, destination);
    const QList<WorktreeLinks::Group> worktrees = WorktreeLinks::within(source);
    MoveRecord record { source, destination, {}, createMissingParents(parentOf(destination)), true, true,
        false, false };
    // The hook journals the record: made before the first folder is created, so a crash leaves nothing
    // on disk that no record names.
    if (hooks.beforeRename) hooks.beforeRename(record);
    renameChecked(checked);
    mendWorktreesOrGoBack(worktrees, record, hooks);
    if (hooks.afterRename) hooks.afterRename(record);
    record.relink = relinker.relink(source, destination, false);
    record.unfinished = false;
    return record;
}

Undone undo(const MoveRecord& record, const AgentRelinker& relinker,
    const std::optional<ProcessLister::WorkingProcesses>& processes, const Hooks& hooks)
{
    Undone undone;
    // A report says what its relink changed only once that relink ended and while no undo of it began;
    // otherwise the new path's records are pointed back in full. A relink held back keeps the record: as
    // it was when nothing of the relink changed, else marked undoing, so that the next undo points the
    // records back in full.
    const auto pointBack = [&](bool reportIsWhole) {
        const AgentRelinker::Attempt attempt = reportIsWhole
            ? relinker.attemptUndoRelink(record.relink, record.source, record.destination)
            : relinker.attemptRelinkBack(record.source, record.destination);
        if (!attempt.heldBack) return;
        MoveRecord left = record;
        left.unfinished = record.unfinished && !record.movedFolder;
        left.undoing = !reportIsWhole || !attempt.heldBack->changedNothing;
        left.relinkHeldBack = record.movedFolder && !left.undoing;
        undone.kept = left;
        undone.heldBack = attempt.heldBack;
    };
    if (!record.movedFolder) {
        pointBack(!record.unfinished && !record.undoing);
        return undone;
    }
    const bool atSource = entryExists(record.source);
    const bool atDestination = entryExists(record.destination);
    // A move cut before its rename never moved the folder nor relinked anything; an undo cut after its
    // rename, or one whose relink was held back, already put the folder back.
    const bool neverMoved = record.unfinished && !record.undoing && atSource;
    const bool putBack = (record.undoing || record.relinkHeldBack) && atSource && !atDestination;
    if (neverMoved || putBack) {
        // An undo cut between its rename and git's repair left the links where the move had put them.
        if (putBack && record.undoing)
            mendAfterUndo(WorktreeLinks::within(record.source), record.source, hooks);
        if (putBack) pointBack(record.relinkHeldBack && !record.undoing);
        removeCreatedFolders(record.createdFolders);
        undone.folderBack = putBack;
        return undone;
    }
    if (!atDestination) throw ProjectMoverError(record.destination + QStringLiteral(" is no longer there."));
    if (atSource) throw ProjectMoverError(QStringLiteral("Something now exists at ") + record.source + u'.');
    // As a move does: never while a program works in the folder.
    const auto busy = processes ? ProcessLister::busyText(record.destination, *processes) : std::nullopt;
    if (!processes || busy) {
        undone.kept = record;
        undone.heldBack = busy
            ? AgentRelinker::HeldBack { *busy + QStringLiteral(" is running inside ") + record.destination,
                  true }
            : AgentRelinker::HeldBack { QStringLiteral("Could not check whether a program is working inside ")
                  + record.destination };
        return undone;
    }
    const QList<WorktreeLinks::Group> worktrees = WorktreeLinks::within(record.destination);
    rename(record.destination, record.source);
    undone.folderBack = true;
    undone.movedBack = true;
    mendAfterUndo(worktrees, record.source, hooks);
    if (hooks.afterRename) hooks.afterRename(record);
    pointBack(!record.unfinished);
    removeCreatedFolders(record.createdFolders);
    return undone;
}

MoveRecord relink(const QString& from, const QString& to, const AgentRelinker& relinker, const Hooks& hooks)
{
    if (entryExists(from)) throw ProjectMoverError(from + QStringLiteral(" still exists; move it instead."));
    if (!exists(to)) throw ProjectMoverError(to + QStringLiteral(" does not exist."));
    MoveRecord record { from, to, {}, {}, false, true, false, false };
    if (hooks.beforeRename) hooks.beforeRename(record);
    record.relink = relinker.relink(from, to, false);
    record.unfinished = false;
    return record;
}

bool sameVolume(const QString& source, const QString& destination)
{
    QString ancestor = destination;
    while (!exists(ancestor) && ancestor != QLatin1String("/"))
        ancestor = parentOf(ancestor);
    const auto sourceVolume = volumeOf(source);
    const auto destinationVolume = volumeOf(ancestor);
    return sourceVolume && destinationVolume && *sourceVolume == *destinationVolume;
}

QStringList createMissingParents(const QString& folder)
{
    QStringList missing;
    for (QString path = folder; !exists(path) && path != QLatin1String("/"); path = parentOf(path))
        missing.prepend(path);
    return missing;
}

void removeCreatedFolders(const QStringList& folders)
{
    for (auto it = folders.crbegin(); it != folders.crend(); ++it)
        ::rmdir(native(*it).constData());
}

} // namespace vellumtide::ProjectMover
