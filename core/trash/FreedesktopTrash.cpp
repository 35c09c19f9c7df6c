#include "trash/FreedesktopTrash.h"

#include "base/ExclusiveRename.h"
#include "base/MountTable.h"
#include "base/StoredFile.h"
#include "scan/SizeCalculator.h"
#include "trash/DirectorySizes.h"
#include "trash/FileHandle.h"
#include "trash/RecordsInProgress.h"
#include "trash/TrashFolder.h"
#include "trash/TrashInfo.h"
#include "trash/TrashTexts.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// Where the Trash of an item at `path` lies: the home Trash (an empty top folder) for an item on the same
// mount as the home Trash (or where mounts can't be told), else the top folder of the item's own volume: a
// rename never crosses mounts, and nothing is copied.
// `homeTrash` is the real path of the home Trash or of its nearest folder that exists, found once a batch.
QByteArray trashTopFor(const QByteArray& path, const MountTable& mounts, const QByteArray& homeTrash)
{
    const std::optional<MountTable::Mount> itemMount = mounts.holding(path);
    const std::optional<MountTable::Mount> homeMount = mounts.holding(homeTrash);
    if (!itemMount || !homeMount || itemMount == homeMount) return {};
    return itemMount->point;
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

// Made exclusively, so that two programs trashing at once never share a name; made durable with the
// batch's other records (Records::sync). 0 when written, else the errno value, EEXIST when the name is
// taken.
int writeInfoFile(int folder, const QByteArray& infoName, const QByteArray& text)
{
    const int fd
        = ::openat(folder, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    StoredFile::SystemCalls calls = StoredFile::SystemCalls::system();
    calls.fsync = [](int) { return 0; };
    const int error = StoredFile::writeAndClose(fd, text, calls);
    if (error != 0) ::unlinkat(folder, infoName.constData(), 0);
    return error;
}

// A chosen name must stay one entry of the Trash's folder.
bool usable(const QByteArray& name)
{
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

bool isTaken(int folder, const QByteArray& name)
{
    struct stat info { };
    return ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// A Trash folder opened for a batch.
struct OpenTrash {
    TrashFolder folder;
    bool keepsSizes = false; // it holds a "directorysizes" cache
    RecordsInProgress* inProgress = nullptr; // the batch's list of the records it writes
};

// One item's record: where it lies, and what became of its item.
struct Record {
    std::shared_ptr<OpenTrash> trash;
    QByteArray path; // the item's, as its record names it
    QByteArray text; // the info file's
    QByteArray wantedName; // the name asked for in the Trash
    QByteArray name; // the one its record took
    int attempt = 0;
    bool written = false; // its info file is there
    bool synced = false; // and on the disk
    bool moved = false;
    bool isFolder = false;
    std::optional<qint64> bytes = std::nullopt;

    QByteArray infoName() const { return name + infoSuffix; }
    void remove()
    {
        if (std::exchange(written, false)) ::unlinkat(trash->folder.info.get(), infoName().constData(), 0);
    }
};

// Starts writing the record's info file to the disk, so that the file system commits the batch's records
// in one go rather than one at a time.
void startWriting(const Record& record)
{
    const int fd = ::openat(
        record.trash->folder.info.get(), record.infoName().constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

// Waits until the record's info file is on the disk: 0, else the errno value.
int waitWritten(const Record& record)
{
    const int fd = ::openat(
        record.trash->folder.info.get(), record.infoName().constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fdatasync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int syncInfoFolder(const OpenTrash& trash)
{
    return ::fsync(trash.folder.info.get()) == 0 ? 0 : errno;
}

// Writes `record`'s info file under the first free name from attempt `from` on.
std::optional<Failure> writeRecord(Record& record, int from)
{
    const int info = record.trash->folder.info.get();
    const qsizetype limit = nameLimit(info);
    for (int attempt = from; attempt < nameAttempts; ++attempt) {
        const QByteArray name = candidateName(record.wantedName, attempt, limit);
        if (isTaken(record.trash->folder.files.get(), name)) continue;
        // Listed before it is made: a batch cut short before its item moves leaves a record the next start
        // knows as its own.
        record.trash->inProgress->noting(record.trash->folder, name, record.text);
        const int written = writeInfoFile(info, name + infoSuffix, record.text);
        if (written == EEXIST) continue;
        if (written != 0) return Failure(MoveError { written, TrashTexts::unavailable() });
        record.name = name;
        record.attempt = attempt;
        record.written = true;
        return std::nullopt;
    }
    return Failure(MoveError { EEXIST, QStringLiteral("The Trash has no free name for this item") });
}

// What landed in the Trash must be what was checked: an entry swapped in during the rename goes back
// to its name, never over anything that took the name meanwhile. One that can't go back keeps its
// info file, so the Trash can still restore it.
std::optional<Failure> settle(Record& record, const OpenedItem& item)
{
    const TrashFolder& trash = record.trash->folder;
    struct stat moved { };
    if (::fstatat(trash.files.get(), record.name.constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0
        && identityOf(moved) == item.identity) {
        record.moved = true;
        record.isFolder = item.isFolder;
        return std::nullopt;
    }
    if (renameExclusively(
            trash.files.get(), record.name.constData(), item.parent.get(), item.name.constData())
        == 0)
        record.remove();
    else
        record.moved = true; // kept with its record, though not the item checked
    return TrashTexts::changedSinceScan();
}

// Writes the record anew from attempt `from` on, made durable on its own before its item moves.
std::optional<Failure> recordAnew(Record& record, int from)
{
    if (std::optional<Failure> failure = writeRecord(record, from)) return failure;
    record.trash->inProgress->sync();
    int code = waitWritten(record);
    if (code == 0) code = syncInfoFolder(*record.trash);
    if (code == 0) return std::nullopt;
    record.remove();
    return Failure(MoveError { code, TrashTexts::unavailable() });
}

// Renames the item under its record's name; where that name was taken since the record was written, under
// the next free one, with a record of its own made durable first.
std::optional<Failure> renameRecorded(
    Record& record, const OpenedItem& item, const TrashService::RenameIntoTrash& rename)
{
    for (;;) {
        const int error = rename(item.parent.get(), item.name.constData(), record.trash->folder.files.get(),
            record.name.constData());
        if (error == 0) return settle(record, item);
        record.remove();
        if (error != EEXIST && error != ENOTEMPTY)
            return error == ENOENT ? Failure(TrashTexts::gone()) : Failure(platformError(error));
        if (std::optional<Failure> failure = recordAnew(record, record.attempt + 1)) return failure;
    }
}
} // namespace

struct Records::State {
    MountTable mounts = MountTable::read();
    QByteArray homeTrash = nearestExisting(TrashFolder::homePath());
    RecordsInProgress inProgress;
    // By the Trash's top folder (empty for the home Trash); null where it could not be opened.
    QHash<QByteArray, std::shared_ptr<OpenTrash>> trashes;
    QHash<qsizetype, Record> records;

    std::shared_ptr<OpenTrash> trashAt(const QByteArray& top)
    {
        const auto known = trashes.constFind(top);
        if (known != trashes.cend()) return *known;
        std::optional<TrashFolder> folder
            = top.isEmpty() ? TrashFolder::home(TrashFolder::homePath()) : TrashFolder::onVolume(top);
        std::shared_ptr<OpenTrash> opened;
        if (folder) {
            opened = std::make_shared<OpenTrash>(OpenTrash { std::move(*folder), false, &inProgress });
            opened->keepsSizes = DirectorySizes::isKept(opened->folder);
        }
        trashes.insert(top, opened);
        return opened;
    }
};

Records::Records()
    : m_state(std::make_unique<State>())
{
}

Records::~Records()
{
    QHash<OpenTrash*, QList<DirectorySizes::Entry>> sizes;
    // In the caller's order.
    QList<qsizetype> keys = m_state->records.keys();
    std::sort(keys.begin(), keys.end());
    for (const qsizetype key : keys) {
        Record& record = m_state->records[key];
        if (!record.moved) {
            record.remove();
            continue;
        }
        if (record.isFolder && record.bytes && record.trash->keepsSizes)
            sizes[record.trash.get()].append({ record.name, *record.bytes,
                modificationTime(record.trash->folder.info.get(), record.infoName()) });
    }
    for (auto trash = sizes.cbegin(); trash != sizes.cend(); ++trash)
        DirectorySizes::append(trash.key()->folder, trash.value());
}

std::optional<Failure> Records::write(
    qsizetype key, const QByteArray& physicalPath, const QByteArray& nameInTrash)
{
    const qsizetype slash = physicalPath.lastIndexOf('/');
    const QByteArray name = physicalPath.mid(slash + 1);
    if (slash < 0 || name.isEmpty()) return Failure(platformError(EBUSY)); // "/" itself
    Record record;
    record.trash = m_state->trashAt(trashTopFor(physicalPath, m_state->mounts, m_state->homeTrash));
    if (!record.trash) return Failure(MoveError { 0, TrashTexts::unavailable() });
    record.path = physicalPath;
    record.text
        = TrashInfo::text(record.trash->folder.recordedPath(physicalPath), QDateTime::currentDateTime());
    record.wantedName = usable(nameInTrash) ? nameInTrash : name;
    if (std::optional<Failure> failure = writeRecord(record, 0)) return failure;
    m_state->records.insert(key, std::move(record));
    return std::nullopt;
}

QList<std::pair<qsizetype, Failure>> Records::sync()
{
    m_state->inProgress.sync();
    QHash<const OpenTrash*, int> errors;
    QSet<const OpenTrash*> written;
    for (const Record& record : std::as_const(m_state->records))
        if (!record.synced) startWriting(record);
    for (const Record& record : std::as_const(m_state->records)) {
        if (record.synced) continue;
        written.insert(record.trash.get());
        if (const int error = waitWritten(record); error != 0) errors.insert(record.trash.get(), error);
    }
    for (const OpenTrash* trash : std::as_const(written))
        if (!errors.contains(trash))
            if (const int error = syncInfoFolder(*trash); error != 0) errors.insert(trash, error);
    QList<std::pair<qsizetype, Failure>> failed;
    for (auto record = m_state->records.begin(); record != m_state->records.end();) {
        const auto error = errors.constFind(record->trash.get());
        if (record->synced || error == errors.cend()) {
            record->synced = true;
            ++record;
            continue;
        }
        record->remove();
        failed.append({ record.key(), Failure(MoveError { *error, TrashTexts::unavailable() }) });
        record = m_state->records.erase(record);
    }
    return failed;
}

void Records::readMounts()
{
    m_state->mounts = MountTable::read();
}

bool Records::holds(qsizetype key) const
{
    return m_state->records.contains(key);
}

bool Records::keepsSizes(qsizetype key) const
{
    const auto record = m_state->records.constFind(key);
    return record != m_state->records.cend() && record->trash->keepsSizes;
}

void Records::noteSize(qsizetype key, qint64 bytes)
{
    const auto record = m_state->records.find(key);
    if (record != m_state->records.end()) record->bytes = bytes;
}

std::optional<Failure> Records::move(qsizetype key, const QByteArray& physicalPath,
    const std::optional<FileIdentity>& identity, const Anchor& anchor,
    const TrashService::RenameIntoTrash& rename)
{
    const auto record = m_state->records.find(key);
    if (record == m_state->records.end()) return Failure(MoveError { 0, TrashTexts::unavailable() });
    std::variant<OpenedItem, Failure> opened = openItem(physicalPath, anchor);
    if (const Failure* failure = std::get_if<Failure>(&opened)) return *failure;
    const OpenedItem& item = std::get<OpenedItem>(opened);
    if (identity && item.identity != *identity) return TrashTexts::changedSinceScan();
    const MountTable& mounts = m_state->mounts;
    if (const std::optional<QByteArray> point = mounts.pointAtOrBelow(item.path))
        return TrashTexts::mounted(QFile::decodeName(*point));
    // An item whose folders now lead to another volume than when its record was written has no record there.
    if (m_state->trashAt(trashTopFor(item.path, mounts, m_state->homeTrash)) != record->trash)
        return TrashTexts::changedSinceScan();
    // An item reached by another name than its record's (a folder above it renamed) is recorded anew.
    if (item.path != record->path) {
        record->remove();
        record->path = item.path;
        record->text
            = TrashInfo::text(record->trash->folder.recordedPath(item.path), QDateTime::currentDateTime());
        if (std::optional<Failure> failure = recordAnew(*record, 0)) return failure;
    }
    return renameRecorded(*record, item, rename);
}

Anchor anchorAt(const QByteArray& path)
{
    return { walk(AT_FDCWD, path), path };
}

std::optional<Failure> move(const QByteArray& physicalPath, const std::optional<FileIdentity>& identity,
    const Anchor& anchor, const TrashService::RenameIntoTrash& rename, const QByteArray& nameInTrash)
{
    Records records;
    if (std::optional<Failure> failure = records.write(0, physicalPath, nameInTrash)) return failure;
    if (const QList<std::pair<qsizetype, Failure>> failed = records.sync(); !failed.isEmpty())
        return failed.first().second;
    if (records.keepsSizes(0)) records.noteSize(0, SizeCalculator::size(QFile::decodeName(physicalPath)));
    records.readMounts();
    return records.move(0, physicalPath, identity, anchor, rename);
}

} // namespace vellumtide::FreedesktopTrash

#endif
