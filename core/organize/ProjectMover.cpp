#include "organize/ProjectMover.h"

#include "agents/AgentRelinker.h"
#include "organize/OrganizePaths.h"
#include "organize/ProjectMoverError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A rename that never replaces what is at `to` and never copies.
int renameNoReplace(const QString& from, const QString& to)
{
#ifdef Q_OS_MACOS
    return ::renamex_np(native(from).constData(), native(to).constData(), RENAME_EXCL) == 0 ? 0 : errno;
#else
    return ::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE)
            == 0
        ? 0
        : errno;
#endif
}

[[noreturn]] void failRename(int error, const QString& to)
{
    if (error == EEXIST || error == ENOTEMPTY)
        throw ProjectMoverError(to + QStringLiteral(" already exists."));
    if (error == EXDEV) throw ProjectMoverError(QStringLiteral("The destination is on another disk."));
    throw ProjectMoverError(QStringLiteral("Could not move the folder to ") + to + QStringLiteral(": ")
        + QString::fromLocal8Bit(std::strerror(error)) + u'.');
}

void rename(const QString& from, const QString& to)
{
    if (const int error = renameNoReplace(from, to)) failRename(error, to);
}

// Creates `folders`, outermost first; on a failure removes again what it created and throws.
void createFolders(const QStringList& folders)
{
    for (qsizetype index = 0; index < folders.size(); ++index) {
        if (::mkdir(native(folders[index]).constData(), 0777) == 0 || errno == EEXIST) continue;
        const int error = errno;
        removeCreatedFolders(folders.first(index));
        throw ProjectMoverError(QStringLiteral("Could not create the folder ") + folders[index]
            + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) + u'.');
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

bool isInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

void undoUnfinished(const MoveRecord& record, const AgentRelinker& relinker)
{
    // The journal was written before the rename, so a folder still at its source never moved or relinked.
    if (!entryExists(record.source)) {
        if (!entryExists(record.destination))
            throw ProjectMoverError(record.destination + QStringLiteral(" is no longer there."));
        QStringList parents = createMissingParents(parentOf(record.source));
        createFolders(parents);
        rename(record.destination, record.source);
        relinker.relink(record.destination, record.source, false);
    }
    removeCreatedFolders(record.createdFolders);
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
    if (destination.startsWith(source + u'/'))
        throw ProjectMoverError(QStringLiteral("Cannot move a folder into itself."));
    if (!sameVolume(source, destination))
        throw ProjectMoverError(QStringLiteral("The destination is on another disk."));
}

MoveRecord move(const QString& source, const QString& destination, const AgentRelinker& relinker,
    const ProcessLister::WorkingProcesses& processes, const QString& projectsFolder, const Hooks& hooks)
{
    validate(source, destination);
    if (projectsFolder.isEmpty() || !isInside(destination, projectsFolder))
        throw ProjectMoverError(destination + QStringLiteral(" is outside the projects folder."));
    if (const auto busy = ProcessLister::busyText(source, processes))
        throw ProjectMoverError(*busy + QStringLiteral(" is running inside ") + source + u'.');
    MoveRecord record { source, destination, {}, createMissingParents(parentOf(destination)), true, true };
    // The hook journals the record: made before the first folder is created, so a crash leaves nothing
    // on disk that no record names.
    if (hooks.beforeRename) hooks.beforeRename(record);
    try {
        createFolders(record.createdFolders);
        rename(source, destination);
    } catch (...) {
        removeCreatedFolders(record.createdFolders);
        throw;
    }
    if (hooks.afterRename) hooks.afterRename(record);
    record.relink = relinker.relink(source, destination, false);
    record.unfinished = false;
    return record;
}

void undo(const MoveRecord& record, const AgentRelinker& relinker)
{
    if (!record.movedFolder) {
        // An unfinished relink-only record was journaled before its rewrites: its report says nothing of
        // what they changed, so the new path's records are pointed back in full.
        if (record.unfinished)
            relinker.relink(record.destination, record.source, false);
        else
            relinker.undoRelink(record.relink, record.source, record.destination);
        return;
    }
    if (record.unfinished) return undoUnfinished(record, relinker);
    if (!entryExists(record.destination))
        throw ProjectMoverError(record.destination + QStringLiteral(" is no longer there."));
    if (entryExists(record.source))
        throw ProjectMoverError(QStringLiteral("Something now exists at ") + record.source + u'.');
    createFolders(createMissingParents(parentOf(record.source)));
    rename(record.destination, record.source);
    relinker.undoRelink(record.relink, record.source, record.destination);
    removeCreatedFolders(record.createdFolders);
}

MoveRecord relink(const QString& from, const QString& to, const AgentRelinker& relinker, const Hooks& hooks)
{
    if (entryExists(from)) throw ProjectMoverError(from + QStringLiteral(" still exists; move it instead."));
    if (!exists(to)) throw ProjectMoverError(to + QStringLiteral(" does not exist."));
    MoveRecord record { from, to, {}, {}, false, true };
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
