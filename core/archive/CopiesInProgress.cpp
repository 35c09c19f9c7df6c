#include "archive/CopiesInProgress.h"

#include "archive/ArchiveCatalog.h"
#include "archive/CopyDigest.h"
#include "archive/DestinationDrive.h"
#include "archive/KeptModes.h"
#include "archive/SSHArchiveService.h"
#include "archive/SshConnection.h"
#include "archive/StagedFolder.h"
#include "base/AppSupport.h"
#include "base/ByteCountFormatter.h"
#include "base/Descriptor.h"
#include "base/ErrnoText.h"
#include "base/Error.h"
#include "base/StoredFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vellumtide {

namespace {

const QString recordName = QStringLiteral("the list of archives in progress");

QJsonObject encoded(const CopiesInProgress::Copy& copy)
{
    QJsonObject object { { QStringLiteral("path"), copy.path } };
    if (!copy.host.isEmpty()) {
        object.insert(QStringLiteral("user"), copy.user);
        object.insert(QStringLiteral("host"), copy.host);
    }
    return object;
}

QJsonObject encodedPlacement(const CopiesInProgress::Placement& placement)
{
    QJsonObject object { { QStringLiteral("finalPath"), placement.finalPath },
        { QStringLiteral("list"), placement.list }, { QStringLiteral("listFinal"), placement.listFinal },
        { QStringLiteral("original"), placement.original }, { QStringLiteral("device"), placement.device },
        { QStringLiteral("inode"), placement.inode } };
    if (!placement.record.isEmpty()) object.insert(QStringLiteral("record"), placement.record);
    return object;
}

// What lies directly inside the folder `folder` under a name that stands for one item.
bool liesDirectlyIn(const QString& path, const QString& folder)
{
    return path.startsWith(folder + u'/')
        && SSHArchiveService::isUsableFolderName(path.mid(folder.size() + 1));
}

std::optional<CopiesInProgress::Placement> decodedPlacement(
    const QJsonValue& value, const CopiesInProgress::Copy& copy)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    CopiesInProgress::Placement placement { object.value(QStringLiteral("finalPath")).toString(),
        object.value(QStringLiteral("list")).toString(), object.value(QStringLiteral("listFinal")).toString(),
        object.value(QStringLiteral("original")).toString(),
        object.value(QStringLiteral("device")).toInteger(), object.value(QStringLiteral("inode")).toInteger(),
        object.value(QStringLiteral("record")).toString() };
    // Only a list that bears a hidden copy's name, or on a server lies in the hidden folder, is ever
    // moved on the word of the record.
    const bool listHidden = copy.host.isEmpty() ? CopiesInProgress::isHiddenCopy(placement.list)
                                                : liesDirectlyIn(placement.list, copy.path);
    if (placement.finalPath.isEmpty()
        || (!copy.host.isEmpty()
            && !SSHArchiveService::isUsableFolderName(QFileInfo(placement.finalPath).fileName()))
        || (!placement.list.isEmpty() && (!listHidden || placement.listFinal.isEmpty())))
        return std::nullopt;
    return placement;
}

// How the hidden name of the copy begins whose hidden list is at `path` ("/media/usb/.demo.partial-"
// for "/media/usb/.demo.kept-modes.partial-1a2b3c"); nothing for any other path.
QString hiddenCopyOfList(const QString& path)
{
    static const QRegularExpression list(
        QStringLiteral("^(.*/\\.[^/]+)%1\\.partial-[^/]+$")
            .arg(QRegularExpression::escape(QLatin1String(KeptModes::suffix))));
    const QRegularExpressionMatch match = list.match(path);
    return match.hasMatch() ? match.captured(1) + QStringLiteral(".partial-") : QString();
}

QString named(const QString& where, std::optional<qint64> bytes)
{
    return bytes ? QStringLiteral("%1 (%2)").arg(where, ByteCountFormatter::string(*bytes)) : where;
}

bool occupied(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

struct Outcome {
    enum { absent, removed, left } kind = absent;
    QString line;
};

// Only what was there before and is gone after counts as removed.
Outcome cleanLocal(const QString& path)
{
    if (!occupied(path)) return {};
    const qint64 bytes = CopiesInProgress::sizeOf(path);
    if (const std::optional<QString> failure = CopiesInProgress::removeLocal(path))
        return { Outcome::left, named(path, bytes) + QStringLiteral(": ") + *failure };
    if (occupied(path)) return { Outcome::left, named(path, bytes) + QStringLiteral(": it is still there") };
    return { Outcome::removed, named(path, bytes) };
}

// Removes a local hidden copy and its hidden list (none when `list` is empty), naming in `left` what
// stays; the copy's outcome when neither stays.
std::optional<Outcome> cleanCopyAndList(const QString& copy, const QString& list, QStringList& left)
{
    const Outcome removed = cleanLocal(copy);
    const Outcome listRemoved = list.isEmpty() ? Outcome {} : cleanLocal(list);
    for (const Outcome* outcome : { &removed, &listRemoved })
        if (outcome->kind == Outcome::left) left.append(outcome->line);
    if (removed.kind == Outcome::left || listRemoved.kind == Outcome::left) return std::nullopt;
    return removed;
}

// Whether the drive a local placement was made on is away: the folder that was to hold the copy is
// gone, or stands empty on another file system (a mount point without its drive). A folder of the drive
// that the user emptied is not: its placement is over.
bool driveAway(const CopiesInProgress::Placement& placement)
{
    const QString folder = QFileInfo(placement.finalPath).path();
    struct stat info { };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) return true;
    return placement.device != 0 && qint64(info.st_dev) != placement.device
        && QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Whether the folder `copy` holds what `original` holds (names, kinds, every file's content) as far as
// any drive keeps it; why not in words, nothing when it does. A drive that numbers its files anew at each
// mount shows a copy under another identity than it had: its content still tells it.
std::optional<QString> unlikeOriginal(const QString& copy, const QString& original, std::stop_token stop)
{
    DestinationDrive anyDrive;
    anyDrive.keepsModes = false;
    anyDrive.keepsLinks = false;
    try {
        const auto digest = [&](const QString& folder) {
            return CopyDigest::ofTree(folder, stop, {}, {}, CopyDigest::Detail::Sum, anyDrive);
        };
        if (digest(original).sameAs(digest(copy), false)) return std::nullopt;
        return QStringLiteral(
            "it is not the copy the archive made (it does not hold what its original holds)");
    } catch (const Error& e) {
        return QStringLiteral("whether this folder is the copy the archive made cannot be told (it could not "
                              "be compared with its original: %1)")
            .arg(e.message());
    }
}

// Which of the reasons that keep a start from taking back a whole copy hold, for the user to judge the
// copy by; nothing for a restore's copy with the list read.
QString stateOf(const CopiesInProgress::Placement& placement, std::optional<bool> recorded, bool known,
    const QString& unknownWhy = {})
{
    QStringList reasons;
    if (!recorded)
        reasons.append(
            QStringLiteral("the archive list cannot be read, so whether it holds this copy cannot be told"));
    if (!known)
        reasons.append(!unknownWhy.isEmpty()
                ? unknownWhy
                : QStringLiteral("whether this folder is the copy the archive made cannot be told (the drive "
                                 "shows it under another identity, as a drive mounted again may)"));
    if (!placement.original.isEmpty())
        reasons.append((occupied(placement.original) ? QStringLiteral("its original is still at %1")
                                                     : QStringLiteral("its original is no longer at %1"))
                           .arg(placement.original));
    return reasons.join(QStringLiteral("; "));
}

// `line`, then what `state` says after `separator`.
QString withState(const QString& line, const QString& state, const char* separator = ": ")
{
    return state.isEmpty() ? line : line + QLatin1String(separator) + state;
}

QString remoteWhere(const CopiesInProgress::Copy& copy)
{
    return SshConnection(copy.user, copy.host).login() + u':' + copy.path;
}

// What a server said of a hidden copy it was to remove: "REMOVED" once it is gone, "LEFT" when it is
// still there, each after its size in kilobytes where du gave one; nothing when there was none.
Outcome removedOnServer(const QString& where, const QString& output)
{
    static const QRegularExpression said(QStringLiteral("(?:^|\\n)(REMOVED|LEFT)(?:\\n|$)"));
    const QRegularExpressionMatch end = said.match(output);
    if (!end.hasMatch()) return {};
    static const QRegularExpression kilobytes(QStringLiteral("^(\\d+)\\s"));
    const QRegularExpressionMatch size = kilobytes.match(output);
    const QString line
        = named(where, size.hasMatch() ? std::optional(size.captured(1).toLongLong() * 1024) : std::nullopt);
    if (end.captured(1) == QLatin1String("LEFT"))
        return { Outcome::left, line + QStringLiteral(": it was still there after ten seconds of trying") };
    return { Outcome::removed, line };
}

// The server's command that sizes the hidden copy `quoted` where there is one, removes it and says
// "REMOVED" once it is gone or "LEFT". What the archive that was cut short started there (its tar, until
// the server sees the connection gone) may still write into it, so a removal that leaves something is
// tried again, for ten seconds at most.
QString remoteRemoval(const QString& quoted)
{
    return QStringLiteral(
        "if [ -e %1 ] || [ -L %1 ]; then du -sk -- %1 2>/dev/null; t=0; "
        "until %2 && ! [ -e %1 ] && ! [ -L %1 ]; do t=$((t+1)); [ $t -lt 10 ] || break; "
        "sleep 1; done; if [ -e %1 ] || [ -L %1 ]; then echo LEFT; else echo REMOVED; fi; fi")
        .arg(quoted, SSHArchiveService::removalCommand(quoted));
}

// One remote command looks, sizes and removes, so a server that went away is asked once.
Outcome cleanRemote(const CopiesInProgress::Copy& copy, std::stop_token stop)
{
    const SshConnection connection(copy.user, copy.host);
    const QString where = remoteWhere(copy);
    if (SshConnection::refusal(copy.user, copy.host))
        return { Outcome::left, where + QStringLiteral(": the server's name cannot be used") };
    const SshConnection::Answer answer
        = connection.run(remoteRemoval(SSHArchiveService::shellQuote(copy.path)), stop);
    if (!answer.output) return { Outcome::left, where + QStringLiteral(": ") + answer.failure };
    return removedOnServer(where, *answer.output);
}

constexpr mode_t kOwnersAll = S_IRWXU;

int removeOwnAt(int parent, const QByteArray& name);

// Gives the folder `name` in `parent`, just seen with `mode`, its owner's full permission.
bool ownAllOf(int parent, const QByteArray& name, mode_t mode)
{
    const mode_t wanted = (mode & 07777) | kOwnersAll;
    if (::fchmodat(parent, name.constData(), wanted, AT_SYMLINK_NOFOLLOW) == 0) return true;
    // A C library that cannot change a mode without following a link: the item was just seen to be a
    // folder, in a hidden copy only its owner reaches.
    if (errno != ENOTSUP && errno != EOPNOTSUPP) return false;
    return ::fchmodat(parent, name.constData(), wanted, 0) == 0;
}

// Removes everything inside the open folder `folder`.
int emptyOwnFolder(int folder)
{
    QList<QByteArray> names;
    {
        const int listed = ::dup(folder);
        DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
        if (!dir) {
            const int code = errno;
            if (listed >= 0) ::close(listed);
            return code;
        }
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") names.append(name);
        }
        const int code = errno;
        ::closedir(dir);
        if (code != 0) return code;
    }
    for (const QByteArray& name : names)
        if (const int code = removeOwnAt(folder, name)) return code;
    return 0;
}

// Removes `name` in the folder `parent` with all it holds, never following a link. A copy of a
// read-only folder is read-only too, and its owner could remove nothing inside: each folder first gets
// its owner's read, write and search permission, as the copy is this program's own.
int removeOwnAt(int parent, const QByteArray& name)
{
    struct stat info { };
    if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT ? 0 : errno;
    if ((info.st_mode & kOwnersAll) != kOwnersAll && !ownAllOf(parent, name, info.st_mode)) return errno;
    const Descriptor folder(
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) return errno;
    if (const int code = emptyOwnFolder(folder.get())) return code;
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

} // namespace

CopiesInProgress::Hold& CopiesInProgress::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        m_lock.removeAndRelease();
        m_lock = std::move(other.m_lock);
    }
    return *this;
}

CopiesInProgress::CopiesInProgress()
    : CopiesInProgress(AppSupport::folder(QDir::homePath()) + u'/' + QLatin1String(fileName))
{
}

CopiesInProgress::CopiesInProgress(QString file, StoredFile::SystemCalls calls)
    : m_file(std::move(file))
    , m_calls(std::move(calls))
{
}

// Every process of the home changes the list by reading and writing it whole under this lock, which
// lives in a file of its own that is never removed.
FileLock CopiesInProgress::lockRecord() const
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(ownerLockPath({})).toStdString(), error);
    if (error) throw StoredFile::unchanged(recordName, error.value());
    return StoredFile::lockForUpdate(m_file, recordName);
}

// The owners' locks live beside the list, one file each, named by the entry's lock key.
QString CopiesInProgress::ownerLockPath(const QString& lock) const
{
    return m_file + QStringLiteral(".owners/") + lock;
}

CopiesInProgress::Hold CopiesInProgress::add(const Copy& copy, Run run) const
{
    const FileLock record = lockRecord();
    const Owner owner { QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
        QCoreApplication::applicationPid(), QSysInfo::machineHostName() };
    Hold hold;
    hold.m_lock = FileLock::take(ownerLockPath(owner.lock), false);
    if (!hold.m_lock.isHeld()) throw StoredFile::unchanged(recordName, hold.m_lock.error());
    const Entry entry { copy, owner, std::nullopt, run };
    QList<Entry> all = entries();
    all.append(entry);
    try {
        save(all);
    } catch (const StoredFile::WriteError&) {
        // A save whose folder sync failed has put the entry in place already: it goes again, so that
        // no entry outlives the run that could not start.
        QList<Entry> now = entries();
        if (now.removeAll(entry) > 0) {
            try {
                save(now);
            } catch (const StoredFile::WriteError&) {
            }
        }
        throw;
    }
    return hold;
}

void CopiesInProgress::placing(const Copy& copy, const std::optional<Placement>& placement) const
{
    const FileLock record = lockRecord();
    QList<Entry> all = entries();
    // The list's own entry goes, and the file of its owner's lock with it, which no clean-up would
    // find once nothing names it; this process holds that lock until the run ends.
    all.removeIf([&](const Entry& entry) {
        if (!placement || placement->list.isEmpty() || entry.copy != Copy { placement->list, {}, {} })
            return false;
        if (entry.owner) QFile::remove(ownerLockPath(entry.owner->lock));
        return true;
    });
    bool found = false;
    for (Entry& entry : all)
        if (entry.copy == copy) {
            entry.placement = placement;
            found = true;
        }
    if (!found) throw StoredFile::unchanged(recordName, ENOENT);
    save(all);
}

void CopiesInProgress::remove(const Copy& copy) const
{
    try {
        const FileLock record = lockRecord();
        QList<Entry> all = entries();
        if (all.removeIf([&](const Entry& entry) { return entry.copy == copy; }) == 0) return;
        save(all);
    } catch (const StoredFile::WriteError&) {
    }
}

void CopiesInProgress::restored(const Copy& copy) const
{
    for (const Entry& entry : entries())
        if (entry.copy == copy && entry.placement && !entry.placement->record.isEmpty())
            catalog().markRestored(QUuid::fromString(entry.placement->record), entry.placement->finalPath);
    remove(copy);
}

ArchiveCatalog CopiesInProgress::catalog() const
{
    return { QFileInfo(m_file).path() + u'/' + QLatin1String(ArchiveCatalog::fileName) };
}

QList<CopiesInProgress::Copy> CopiesInProgress::copies() const
{
    QList<Copy> all;
    for (const Entry& entry : entries())
        all.append(entry.copy);
    return all;
}

QList<CopiesInProgress::Entry> CopiesInProgress::entries() const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (std::optional<QList<Entry>> all = decoded(file.readAll())) return *all;
    file.close();
    StoredFile::setAside(m_file);
    return {};
}

std::optional<QList<CopiesInProgress::Entry>> CopiesInProgress::decoded(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QList<Entry> all;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        Entry entry { { object.value(QStringLiteral("path")).toString(),
                          object.value(QStringLiteral("user")).toString(),
                          object.value(QStringLiteral("host")).toString() },
            std::nullopt, std::nullopt,
            object.value(QStringLiteral("restore")).toBool() ? Run::restore : Run::archive };
        if (entry.copy.path.isEmpty()) continue;
        entry.placement = decodedPlacement(object.value(QStringLiteral("placing")), entry.copy);
        const QJsonObject owner = object.value(QStringLiteral("owner")).toObject();
        const QString lock = owner.value(QStringLiteral("lock")).toString();
        // The key becomes a file name: only a key this program makes is taken for one.
        if (!QUuid::fromString(lock).isNull() && lock == lock.toUpper() && !lock.startsWith(u'{'))
            entry.owner = Owner { lock, owner.value(QStringLiteral("process")).toInteger(),
                owner.value(QStringLiteral("computer")).toString() };
        all.append(entry);
    }
    return all;
}

RecordMerge::Outcome CopiesInProgress::merge(const QString& otherFile, RecordMerge::Mode mode) const
{
    QFile file(otherFile);
    std::optional<QList<Entry>> other;
    if (file.open(QIODevice::ReadOnly)) other = decoded(file.readAll());
    return RecordMerge::into(
        other, mode, [this] { return entries(); },
        [this](const auto& change) {
            const FileLock record = lockRecord();
            QList<Entry> all = entries();
            change(all);
            save(all);
        },
        [](const Entry& entry) { return entry.copy; });
}

void CopiesInProgress::save(const QList<Entry>& entries) const
{
    QJsonArray array;
    for (const Entry& entry : entries) {
        QJsonObject object = encoded(entry.copy);
        if (entry.owner)
            object.insert(QStringLiteral("owner"),
                QJsonObject { { QStringLiteral("lock"), entry.owner->lock },
                    { QStringLiteral("process"), entry.owner->process },
                    { QStringLiteral("computer"), entry.owner->computer } });
        if (entry.placement) object.insert(QStringLiteral("placing"), encodedPlacement(*entry.placement));
        if (entry.run == Run::restore) object.insert(QStringLiteral("restore"), true);
        array.append(object);
    }
    StoredFile::write(m_file, QJsonDocument(array).toJson(), recordName, m_calls);
}

CopiesInProgress::Cleanup CopiesInProgress::cleanUp(std::stop_token stop) const
{
    Cleanup cleanup;
    // The hidden lists removed, each with how its copy's hidden name begins, and its line.
    QList<std::pair<QString, QString>> listsRemoved;
    for (const Entry& entry : entries()) {
        if (!isHiddenCopy(entry.copy.path)) {
            remove(entry.copy);
            continue;
        }
        if (entry.owner) {
            const qsizetype removed = cleanup.removed.size();
            cleanOne(entry, stop, cleanup);
            const QString copy = entry.copy.host.isEmpty() ? hiddenCopyOfList(entry.copy.path) : QString();
            if (!copy.isEmpty() && cleanup.removed.size() == removed + 1)
                listsRemoved.append({ copy, cleanup.removed.takeLast() });
            continue;
        }
        // Whether the earlier version that wrote it still runs cannot be known, so its copy is only
        // named, once.
        const bool local = entry.copy.host.isEmpty();
        if (!local || occupied(entry.copy.path))
            cleanup.unowned.append(
                local ? named(entry.copy.path, sizeOf(entry.copy.path)) : remoteWhere(entry.copy));
        remove(entry.copy);
    }
    // A copy cut short before its list took a place in its record goes with that list: one copy.
    for (const auto& listed : listsRemoved) {
        const auto of = std::find_if(cleanup.removed.begin(), cleanup.removed.end(),
            [&copy = listed.first](const QString& removed) { return removed.startsWith(copy); });
        if (of == cleanup.removed.end())
            cleanup.removed.append(listed.second);
        else
            *of += QStringLiteral(" and its list of permissions and links");
    }
    return cleanup;
}

CopiesInProgress::Cleanup CopiesInProgress::settle(
    const QString& finalPath, const QString& user, const QString& host, std::stop_token stop) const
{
    Cleanup cleanup;
    for (const Entry& entry : entries())
        if (entry.owner && entry.placement && entry.placement->finalPath == finalPath
            && entry.copy.user == user && entry.copy.host == host && isHiddenCopy(entry.copy.path))
            cleanOne(entry, stop, cleanup);
    return cleanup;
}

void CopiesInProgress::cleanOne(const Entry& entry, std::stop_token stop, Cleanup& cleanup) const
{
    FileLock owner = FileLock::take(ownerLockPath(entry.owner->lock), false);
    if (!owner.isHeld()) {
        // A live owner holds it: the copy is being made, or is already under its final name.
        if (owner.error() == EWOULDBLOCK) return;
        cleanup.leftBy(entry.run).append(
            (entry.copy.host.isEmpty() ? entry.copy.path : remoteWhere(entry.copy))
            + QStringLiteral(": whether the %1 that makes it still runs cannot be told (%2)")
                  .arg(entry.run == Run::restore ? QStringLiteral("restore") : QStringLiteral("archive"),
                      errnoText(owner.error())));
        return;
    }
    // The owner may have ended, and forgotten its copy, between the reading of the list and the lock.
    if (!entries().contains(entry)) return owner.removeAndRelease();
    if (entry.placement) {
        if (!(entry.copy.host.isEmpty() ? finishPlacement(entry, stop, cleanup)
                                        : finishRemotePlacement(entry, stop, cleanup)))
            return;
        remove(entry.copy);
        return owner.removeAndRelease();
    }
    const Outcome outcome
        = entry.copy.host.isEmpty() ? cleanLocal(entry.copy.path) : cleanRemote(entry.copy, stop);
    if (outcome.kind == Outcome::left) {
        cleanup.leftBy(entry.run).append(outcome.line);
        return;
    }
    if (outcome.kind == Outcome::removed) cleanup.removedBy(entry.run).append(outcome.line);
    remove(entry.copy);
    owner.removeAndRelease();
}

// Each step is one rename or removal, and the entry is forgotten only after the last, so that a start
// cut short itself leaves what the next one finishes: the list goes back before its copy, so that no
// moment shows a copy under its name without its list.
bool CopiesInProgress::finishPlacement(const Entry& entry, std::stop_token stop, Cleanup& cleanup) const
{
    const Placement& placement = *entry.placement;
    const QString& staged = entry.copy.path;
    struct stat info { };
    const bool atFinal
        = ::lstat(QFile::encodeName(placement.finalPath).constData(), &info) == 0 && S_ISDIR(info.st_mode);
    // A drive that numbers its files anew at each mount (FUSE) may not show the copy's identity: a
    // folder under the final name where the hidden copy is gone is then known by its content, held
    // against its original where that is still in place, and only kept where it can't be.
    bool known = atFinal && qint64(info.st_dev) == placement.device && qint64(info.st_ino) == placement.inode;
    QString unknownWhy;
    if (!known && atFinal && !occupied(staged) && !placement.original.isEmpty()
        && occupied(placement.original)) {
        const std::optional<QString> unlike = unlikeOriginal(placement.finalPath, placement.original, stop);
        known = !unlike;
        unknownWhy = unlike.value_or(QString());
    }
    if (!atFinal && !occupied(staged) && driveAway(placement)) {
        // Nothing can be finished or taken back on a drive that is not there; whether the list holds the
        // copy is all that can be known, and the entry waits for the drive.
        const std::optional<bool> recorded = isRecorded(entry.copy, placement.finalPath);
        if (recorded == true) return true;
        cleanup.unfinishedBy(entry.run).append(
            withState(placement.finalPath + QStringLiteral(": its drive is not connected"),
                stateOf(placement, recorded, true), "; "));
        return false;
    }
    if (!known && (!atFinal || occupied(staged))) {
        // The copy never took its name: both hidden items go, as a copy cut short does.
        const std::optional<Outcome> copy
            = cleanCopyAndList(staged, placement.list, cleanup.leftBy(entry.run));
        if (copy && copy->kind == Outcome::removed) cleanup.removedBy(entry.run).append(copy->line);
        return copy.has_value();
    }
    // A restore over SSH receives its copy inside its hidden folder, which the copy leaves empty when it
    // takes its name: only an empty folder is removed.
    if (entry.run == Run::restore) ::rmdir(QFile::encodeName(staged).constData());
    const QString line = named(placement.finalPath, sizeOf(placement.finalPath));
    if (!placement.list.isEmpty() && occupied(placement.list)) {
        if (const int code = StagedFolder::place(placement.list, placement.listFinal)) {
            cleanup.leftBy(entry.run).append(line
                + QStringLiteral(": its list of permissions and links could not take its name %1 (%2)")
                      .arg(placement.listFinal, errnoText(code)));
            return false;
        }
    }
    const std::optional<bool> recorded = isRecorded(entry.copy, placement.finalPath);
    if (recorded == true) return true;
    if (placement.original.isEmpty()) {
        // The project is back as the restore proved it: the archive list says so, as the run would have.
        cleanup.restored.append(line);
        if (!known || placement.record.isEmpty()) return true;
        try {
            catalog().markRestored(QUuid::fromString(placement.record), placement.finalPath);
            return true;
        } catch (const Error&) {
            return false; // tried again at the next start
        }
    }
    if (!known || !recorded.has_value() || !occupied(placement.original)) {
        cleanup.unrecorded.append(withState(line, stateOf(placement, recorded, known, unknownWhy)));
        return true;
    }
    // Nothing records the copy and its original is whole where it was: the archive is taken back.
    if (!placement.list.isEmpty() && occupied(placement.listFinal)) {
        if (const int code = StagedFolder::place(placement.listFinal, placement.list)) {
            cleanup.left.append(line
                + QStringLiteral(": its list %1 could not be taken back (%2)")
                      .arg(placement.listFinal, errnoText(code)));
            return false;
        }
    }
    if (const int code = StagedFolder::place(placement.finalPath, staged)) {
        cleanup.left.append(line + QStringLiteral(": it could not be taken back (%1)").arg(errnoText(code)));
        return false;
    }
    if (!cleanCopyAndList(staged, placement.list, cleanup.left)) return false;
    cleanup.takenBack.append(line);
    return true;
}

// A server's copy is asked about in one command, which finishes what can be finished without the
// archive list: the copy that never took its name goes with its hidden folder, as a copy cut short
// does; the list of one that did takes its name beside it, unless that name is taken. Then a second
// command takes back, list first, a copy that nothing records while its original is in place.
bool CopiesInProgress::finishRemotePlacement(const Entry& entry, std::stop_token stop, Cleanup& cleanup) const
{
    const Placement& placement = *entry.placement;
    const SshConnection connection(entry.copy.user, entry.copy.host);
    const QString finalWhere = connection.login() + u':' + placement.finalPath;
    if (SshConnection::refusal(entry.copy.user, entry.copy.host)) {
        cleanup.unfinished.append(finalWhere + QStringLiteral(": the server's name cannot be used"));
        return false;
    }
    using SSHArchiveService::shellQuote;
    const QString names
        = QStringLiteral("s=%1; c=%2; f=%3; l=%4; lf=%5; ")
              .arg(shellQuote(entry.copy.path),
                  shellQuote(entry.copy.path + u'/' + QFileInfo(placement.finalPath).fileName()),
                  shellQuote(placement.finalPath),
                  placement.list.isEmpty() ? QStringLiteral("''") : shellQuote(placement.list),
                  placement.listFinal.isEmpty() ? QStringLiteral("''") : shellQuote(placement.listFinal));
    const SshConnection::Answer answer = connection.run(names
            + QStringLiteral(
                "if [ -e \"$c\" ] || [ -L \"$c\" ] || ! [ -d \"$f\" ] || [ -L \"$f\" ]; then %1; exit; fi; "
                "if [ -n \"$l\" ] && { [ -e \"$l\" ] || [ -L \"$l\" ]; }; then "
                "if [ -e \"$lf\" ] || [ -L \"$lf\" ]; then echo LISTTAKEN; exit 0; fi; "
                "mv -T -- \"$l\" \"$lf\" || exit; fi; rmdir -- \"$s\" 2>/dev/null; "
                "i=$(ls -di -- \"$f\" | sed 's/^ *//; s/ .*//'); k=$(du -sk -- \"$f\" | sed 's/[^0-9].*//'); "
                "echo \"PLACED $i $k\"")
                  .arg(remoteRemoval(QStringLiteral("\"$s\""))),
        stop);
    if (!answer.output) {
        cleanup.unfinished.append(finalWhere + QStringLiteral(": ") + answer.failure);
        return false;
    }
    static const QRegularExpression placedLine(QStringLiteral("(?:^|\\n)PLACED (\\d*) (\\d*)\\n"));
    const QRegularExpressionMatch placed = placedLine.match(*answer.output);
    if (!placed.hasMatch()) {
        if (answer.output->contains(QLatin1String("LISTTAKEN"))) {
            cleanup.left.append(finalWhere
                + QStringLiteral(": its list of permissions and links could not take its name %1 (%2)")
                      .arg(placement.listFinal, errnoText(EEXIST)));
            return false;
        }
        const Outcome removed = removedOnServer(remoteWhere(entry.copy), *answer.output);
        if (removed.kind == Outcome::left) {
            cleanup.left.append(removed.line);
            return false;
        }
        if (removed.kind == Outcome::removed) cleanup.removed.append(removed.line);
        return true;
    }
    const QString line = named(finalWhere,
        placed.capturedLength(2) > 0 ? std::optional(placed.captured(2).toLongLong() * 1024) : std::nullopt);
    const std::optional<bool> recorded = isRecorded(entry.copy, placement.finalPath);
    if (recorded == true) return true;
    const bool known = placement.inode != 0 && placed.captured(1) == QString::number(placement.inode);
    // A server's copy whose original is gone is never removed: it may be the project's only copy.
    if (placement.original.isEmpty() || !known || !recorded.has_value() || !occupied(placement.original)) {
        cleanup.unrecorded.append(withState(line, stateOf(placement, recorded, known)));
        return true;
    }
    const SshConnection::Answer takenBack = connection.run(names
            + QStringLiteral("mkdir -p -- \"$s\" || exit; if [ -n \"$l\" ] && { [ -e \"$lf\" ] || "
                             "[ -L \"$lf\" ]; }; then mv -T -- \"$lf\" \"$l\" || exit; fi; "
                             "mv -T -- \"$f\" \"$c\" || exit; %1 && ! [ -e \"$s\" ] && "
                             "! [ -L \"$s\" ] && echo TAKENBACK")
                  .arg(SSHArchiveService::removalCommand(QStringLiteral("\"$s\""))),
        stop);
    if (!takenBack.output || !takenBack.output->contains(QLatin1String("TAKENBACK"))) {
        cleanup.left.append(line
            + QStringLiteral(": it could not be taken back (%1)")
                  .arg(takenBack.output ? QStringLiteral("the server did not say it was")
                                        : takenBack.failure));
        return false;
    }
    cleanup.takenBack.append(line);
    return true;
}

std::optional<bool> CopiesInProgress::isRecorded(const Copy& copy, const QString& path) const
{
    QFile file(catalog().url);
    if (!file.exists()) return false;
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QList<ArchiveRecord>> records = ArchiveCatalog::decode(file.readAll());
    if (!records) return std::nullopt;
    const QString wanted = QDir::cleanPath(path);
    return std::any_of(records->cbegin(), records->cend(), [&](const ArchiveRecord& record) {
        if (const auto* folder = std::get_if<ArchiveLocations::Folder>(&record.location))
            return copy.host.isEmpty() && QDir::cleanPath(folder->path) == wanted;
        const auto& server = std::get<ArchiveLocations::Ssh>(record.location);
        return server.user == copy.user && server.host == copy.host
            && QDir::cleanPath(server.basePath + u'/' + record.name) == wanted;
    });
}

bool CopiesInProgress::isHiddenCopy(const QString& path)
{
    static const QRegularExpression hidden(QStringLiteral("/\\.[^/]+\\.partial-[^/]+$"));
    return hidden.match(path).hasMatch();
}

std::optional<QString> CopiesInProgress::removeLocal(const QString& path)
{
    QByteArray encoded = QFile::encodeName(path);
    while (encoded.size() > 1 && encoded.endsWith('/'))
        encoded.chop(1);
    const qsizetype slash = encoded.lastIndexOf('/');
    const Descriptor parent(::open(slash <= 0 ? (slash == 0 ? "/" : ".") : encoded.left(slash).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isOpen()) return errnoText(errno);
    if (const int code = removeOwnAt(parent.get(), encoded.mid(slash + 1))) return errnoText(code);
    return std::nullopt;
}

qint64 CopiesInProgress::sizeOf(const QString& path)
{
    std::error_code error;
    qint64 bytes = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(QFile::encodeName(path).toStdString(),
             std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
            const auto size = it->file_size(sizeError);
            if (!sizeError) bytes += qint64(size);
        }
    }
    return bytes;
}

} // namespace vellumtide
