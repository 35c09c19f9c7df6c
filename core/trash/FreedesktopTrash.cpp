#include "trash/FreedesktopTrash.h"

#include "base/ExclusiveRename.h"
#include "base/MountTable.h"
#include "base/StoredFile.h"
#include "scan/SizeCalculator.h"
#include "trash/DirectorySizes.h"
#include "trash/FileHandle.h"
#include "trash/TrashFolder.h"
#include "trash/TrashInfo.h"
#include "trash/TrashTexts.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef Q_OS_MACOS

namespace vellumtide::FreedesktopTrash {

namespace {
using TrashService::MoveError;

const QByteArray infoSuffix = QByteArrayLiteral(".trashinfo");
// Enough tries for a folder name trashed a thousand times over, and a bound for a Trash that
// refuses every name.
constexpr int nameAttempts = 64;
constexpr int numberedAttempts = 10;

MoveError platformError(int code)
{
    return { code, qt_error_string(code) };
}

// An item reached by handle: the folder that holds it, and what its entry is now.
struct OpenedItem {
    FileHandle parent;
    QByteArray name;
    QByteArray path;
    FileIdentity identity;
    bool isFolder = false;
};

FileIdentity identityOf(const struct stat& info)
{
    return { static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino) };
}

Failure walkFailure(int code)
{
    if (code == ENOENT) return TrashTexts::gone();
    // A folder on the way became a link or a file since the path was checked.
    if (code == ELOOP || code == ENOTDIR) return TrashTexts::refused();
    return platformError(code);
}

FileHandle openFolderAt(int at, const char* name)
{
    return FileHandle(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Opens `folders` ('/'-separated) one at a time, below the folder `start`, or from "/" when they are
// absolute.
FileHandle walk(int start, const QByteArray& folders)
{
    FileHandle folder = openFolderAt(start, folders.startsWith('/') ? "/" : ".");
    for (const QByteArray& component : folders.split('/')) {
        if (component.isEmpty()) continue;
        if (!folder.isValid()) break;
        folder = openFolderAt(folder.get(), component.constData());
    }
    return folder;
}

// The folder that holds the item at `path`, from the anchor when the item lies inside it.
FileHandle walkToFolderOf(const QByteArray& path, qsizetype slash, const Anchor& anchor)
{
    const QByteArray prefix = anchor.path.endsWith('/') ? anchor.path : anchor.path + '/';
    if (anchor.folder.isValid() && path.startsWith(prefix)) {
        const qsizetype length = slash - prefix.size(); // negative for an item right in the anchor
        return walk(anchor.folder.get(), length > 0 ? path.mid(prefix.size(), length) : QByteArray());
    }
    return walk(AT_FDCWD, path.left(slash));
}

std::variant<OpenedItem, Failure> openItem(const QByteArray& path, const Anchor& anchor)
{
    const qsizetype slash = path.lastIndexOf('/');
    OpenedItem item;
    item.name = path.mid(slash + 1);
    item.path = path;
    if (slash < 0 || item.name.isEmpty()) return Failure(platformError(EBUSY)); // "/" itself
    FileHandle folder = walkToFolderOf(path, slash, anchor);
    if (!folder.isValid()) return walkFailure(folder.error());
    struct stat info { };
    if (::fstatat(folder.get(), item.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return walkFailure(errno);
    item.parent = std::move(folder);
    item.identity = identityOf(info);
    item.isFolder = S_ISDIR(info.st_mode);
    return item;
}

// The real path of `path` or of its nearest folder that exists.
QByteArray nearestExisting(const QByteArray& path)
{
    QString candidate = QFile::decodeName(path);
    for (;;) {
        const QString real = QFileInfo(candidate).canonicalFilePath();
        if (!real.isEmpty()) return QFile::encodeName(real);
        const QString parent = QFileInfo(candidate).path();
        if (parent == candidate) return path;
        candidate = parent;
    }
}

// The home Trash for an item on the same mount as the home Trash (or where mounts can't be told),
// else the Trash of the item's own volume: a rename never crosses mounts, and nothing is copied.
std::optional<TrashFolder> trashFor(const OpenedItem& item, const MountTable& mounts)
{
    const QByteArray home = TrashFolder::homePath();
    const std::optional<MountTable::Mount> itemMount = mounts.holding(item.path);
    const std::optional<MountTable::Mount> homeMount = mounts.holding(nearestExisting(home));
    if (!itemMount || !homeMount || itemMount == homeMount) return TrashFolder::home(home);
    return TrashFolder::onVolume(itemMount->point);
}

// Cut to at most `limit` bytes, never inside a UTF-8 character (at most three continuation bytes
// follow its first byte).
QByteArray shortened(const QByteArray& name, qsizetype limit)
{
    if (name.size() <= limit) return name;
    qsizetype cut = limit;
    for (int step = 0; step < 3 && cut > 0 && (static_cast<uchar>(name[cut]) & 0xC0) == 0x80; ++step)
        --cut;
    return name.left(cut);
}

// The name itself, then "name.2" … "name.10", then random suffixes: a folder trashed over and over
// costs no long count of taken names. A long name is shortened so its info file's name still fits.
QByteArray candidateName(const QByteArray& name, int attempt, qsizetype limit)
{
    QByteArray suffix;
    if (attempt > 0 && attempt < numberedAttempts)
        suffix = '.' + QByteArray::number(attempt + 1);
    else if (attempt > 0)
        suffix = '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    return shortened(name, limit - suffix.size()) + suffix;
}

qsizetype nameLimit(int folder)
{
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    return (limit > 0 ? limit : 255) - infoSuffix.size();
}

qint64 modificationTime(int folder, const QByteArray& name)
{
    struct stat info { };
    return ::fstatat(folder, name.constData(), &info, 0) == 0 ? static_cast<qint64>(info.st_mtime) : 0;
}

void recordSize(const TrashFolder& trash, const QByteArray& name, const QByteArray& infoName)
{
    const qint64 bytes = SizeCalculator::size(QFile::decodeName(trash.path + "/files/" + name));
    DirectorySizes::add(trash, name, bytes, modificationTime(trash.info.get(), infoName));
}

// Made exclusively, so that two programs trashing at once never share a name, and on the disk (file
// and folder synced) before anything moves: an item never sits in the Trash without the record of
// where it came from. 0 when written, else the errno value, EEXIST when the name is taken.
int writeInfoFile(int folder, const QByteArray& infoName, const QByteArray& text)
{
    const int fd
        = ::openat(folder, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = StoredFile::writeAndClose(fd, text);
    if (error == 0 && ::fsync(folder) != 0) error = errno;
    if (error != 0) ::unlinkat(folder, infoName.constData(), 0);
    return error;
}

// What landed in the Trash must be what was checked: an entry swapped in during the rename goes back
// to its name, never over anything that took the name meanwhile. One that can't go back keeps its
// info file, so the Trash can still restore it.
std::optional<Failure> settle(
    const TrashFolder& trash, const OpenedItem& item, const QByteArray& name, const QByteArray& infoName)
{
    struct stat moved { };
    if (::fstatat(trash.files.get(), name.constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0
        && identityOf(moved) == item.identity) {
        if (item.isFolder) recordSize(trash, name, infoName);
        return std::nullopt;
    }
    if (renameExclusively(trash.files.get(), name.constData(), item.parent.get(), item.name.constData()) == 0)
        ::unlinkat(trash.info.get(), infoName.constData(), 0);
    return TrashTexts::changedSinceScan();
}

// A chosen name must stay one entry of the Trash's folder.
bool usable(const QByteArray& name)
{
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

std::optional<Failure> moveInto(const TrashFolder& trash, const OpenedItem& item,
    const TrashService::RenameIntoTrash& rename, const QByteArray& nameInTrash)
{
    const QByteArray info = TrashInfo::text(trash.recordedPath(item.path), QDateTime::currentDateTime());
    const qsizetype limit = nameLimit(trash.info.get());
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const QByteArray name = candidateName(usable(nameInTrash) ? nameInTrash : item.name, attempt, limit);
        const QByteArray infoName = name + infoSuffix;
        const int written = writeInfoFile(trash.info.get(), infoName, info);
        if (written == EEXIST) continue;
        if (written != 0) return Failure(MoveError { written, TrashTexts::unavailable() });
        const int error
            = rename(item.parent.get(), item.name.constData(), trash.files.get(), name.constData());
        if (error == 0) return settle(trash, item, name, infoName);
        ::unlinkat(trash.info.get(), infoName.constData(), 0);
        if (error == EEXIST || error == ENOTEMPTY) continue;
        return error == ENOENT ? Failure(TrashTexts::gone()) : Failure(platformError(error));
    }
    return Failure(MoveError { EEXIST, QStringLiteral("The Trash has no free name for this item") });
}
} // namespace

Anchor anchorAt(const QByteArray& path)
{
    return { walk(AT_FDCWD, path), path };
}

std::optional<Failure> move(const QByteArray& physicalPath, const std::optional<FileIdentity>& identity,
    const Anchor& anchor, const TrashService::RenameIntoTrash& rename, const QByteArray& nameInTrash)
{
    std::variant<OpenedItem, Failure> opened = openItem(physicalPath, anchor);
    if (const Failure* failure = std::get_if<Failure>(&opened)) return *failure;
    const OpenedItem& item = std::get<OpenedItem>(opened);
    if (identity && item.identity != *identity) return TrashTexts::changedSinceScan();
    const MountTable mounts = MountTable::read();
    if (const std::optional<QByteArray> point = mounts.pointAtOrBelow(item.path))
        return TrashTexts::mounted(QFile::decodeName(*point));
    const std::optional<TrashFolder> trash = trashFor(item, mounts);
    if (!trash) return Failure(MoveError { 0, TrashTexts::unavailable() });
    return moveInto(*trash, item, rename, nameInTrash);
}

} // namespace vellumtide::FreedesktopTrash

#endif
