/*
 * Makes and opens a Trash folder with its "files" and "info" folders, and gives a result only when
 * all three handles are valid. The home Trash is reached by its path and links are followed. A
 * volume's Trash is opened step by step from the handle of its top folder, refusing links and
 * other users' folders on the way down.
 */
#include "trash/TrashFolder.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide {

namespace {
constexpr mode_t ownerOnly = 0700;
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

enum class Trust { followLinks, ownFoldersOnly };

// Opens the folder `name` in `at`, making it 0700 first when it is missing. A folder that must be
// the user's own is refused when it is a link or someone else's.
FileHandle ownFolder(int at, const char* name, Trust trust)
{
    ::mkdirat(at, name, ownerOnly);
    // The result of mkdirat is not looked at: it also fails when the folder is already there, and
    // a folder that could not be made shows in the open.
    if (trust == Trust::followLinks) return FileHandle(::openat(at, name, folderFlags));
    FileHandle folder(::openat(at, name, folderFlags | O_NOFOLLOW));
    struct stat info { };
    // The owner is read from the open handle, not by name, so the folder checked is the very one
    // returned.
    if (!folder.isValid() || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::getuid()) return {};
    return folder;
}

// Completes a Trash whose own folder is already open. On failure the handles close, but folders
// made so far stay on disk.
std::optional<TrashFolder> withContents(TrashFolder trash, Trust trust)
{
    if (!trash.folder.isValid()) return std::nullopt;
    trash.files = ownFolder(trash.folder.get(), "files", trust);
    trash.info = ownFolder(trash.folder.get(), "info", trust);
    if (!trash.files.isValid() || !trash.info.isValid()) return std::nullopt;
    return trash;
}

// Makes the folders above the last one: for "/a/b/Trash", "/a" and then "/a/b". The search starts
// at 1 to pass the leading slash, and errors are left for the later open to show.
void makeParents(const QByteArray& path)
{
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), ownerOnly);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The shared ".Trash" an administrator made: a real folder (not a link) with the sticky bit, so
// that nobody can move another user's folder in it.
bool isSharedTrash(int top)
{
    struct stat info { };
    return ::fstatat(top, ".Trash", &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)
        && (info.st_mode & S_ISVTX) != 0;
}

std::optional<TrashFolder> inSharedTrash(int top, const QByteArray& topFolder, const QByteArray& uid)
{
    if (!isSharedTrash(top)) return std::nullopt;
    const FileHandle shared(::openat(top, ".Trash", folderFlags | O_NOFOLLOW));
    if (!shared.isValid()) return std::nullopt;
    TrashFolder trash;
    trash.path = joined(topFolder, ".Trash/" + uid);
    trash.topFolder = topFolder;
    trash.folder = ownFolder(shared.get(), uid.constData(), Trust::ownFoldersOnly);
    return withContents(std::move(trash), Trust::ownFoldersOnly);
}
} // namespace

QByteArray TrashFolder::homePath()
{
    return QFile::encodeName(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"));
}

std::optional<TrashFolder> TrashFolder::home(const QByteArray& path)
{
    // Must come first, since mkdirat makes only the last folder of a path.
    makeParents(path);
    TrashFolder trash;
    trash.path = path;
    trash.folder = ownFolder(AT_FDCWD, path.constData(), Trust::followLinks);
    return withContents(std::move(trash), Trust::followLinks);
}

std::optional<TrashFolder> TrashFolder::onVolume(const QByteArray& topFolder)
{
    const FileHandle top(::open(topFolder.constData(), folderFlags));
    if (!top.isValid()) return std::nullopt;
    const QByteArray uid = QByteArray::number(static_cast<qulonglong>(::getuid()));
    // A shared Trash that is there but can't be used ends up at the user's own folder below, just
    // as a missing one does.
    if (std::optional<TrashFolder> shared = inSharedTrash(top.get(), topFolder, uid)) return shared;
    TrashFolder trash;
    trash.path = joined(topFolder, ".Trash-" + uid);
    trash.topFolder = topFolder;
    trash.folder = ownFolder(top.get(), (".Trash-" + uid).constData(), Trust::ownFoldersOnly);
    return withContents(std::move(trash), Trust::ownFoldersOnly);
}

QByteArray TrashFolder::recordedPath(const QByteArray& physicalPath) const
{
    if (topFolder.isEmpty()) return physicalPath;
    // With the top folder "/mnt/a", "/mnt/a/d/x" is recorded as "d/x"; the slash keeps "/mnt/ab/x"
    // from matching. A path outside the top folder is recorded whole.
    const QByteArray prefix = topFolder.endsWith('/') ? topFolder : topFolder + '/';
    return physicalPath.startsWith(prefix) ? physicalPath.mid(prefix.size()) : physicalPath;
}

} // namespace vellumtide
