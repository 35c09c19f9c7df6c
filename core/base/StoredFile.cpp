#include "base/StoredFile.h"

#include "base/Descriptor.h"
#include "base/ErrnoText.h"
#include "base/ExclusiveRename.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vellumtide::StoredFile {

namespace {

// Enough for names drawn at random to meet a free one in any folder that is not being attacked.
constexpr int nameAttempts = 16;
constexpr mode_t newFileMode = 0644;

// The file a link at `path` names is the one to replace, so that a linked file stays linked.
QString fileToReplace(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink()) return info.absoluteFilePath();
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
}

Descriptor openFolder(const QString& folder)
{
    return Descriptor(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Descriptor makeFolder(const QString& folder, const QString& what)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error) throw unchanged(what, error.value());
    Descriptor fd = openFolder(folder);
    if (!fd.isOpen()) throw unchanged(what, errno);
    return fd;
}

// A fresh file beside the old one, made exclusively so that nothing else's file is ever written.
struct Temporary {
    QByteArray name;
    int fd;
};

Temporary createTemporary(int folder, const QByteArray& name, const SystemCalls& calls, const QString& what)
{
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const QByteArray candidate = '.' + name.left(200) + '.'
            + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".saving";
        const int fd = calls.openat(
            folder, candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode);
        if (fd >= 0) return { candidate, fd };
        if (errno != EEXIST) throw unchanged(what, errno);
    }
    throw unchanged(what, EEXIST);
}

// The old file's mode and owner, so that a file only its owner may read stays so after the rename.
int keepModeAndOwner(int fd, int folder, const QByteArray& name)
{
    struct stat old { };
    if (::fstatat(folder, name.constData(), &old, 0) != 0) return errno == ENOENT ? 0 : errno;
    if (::fchmod(fd, old.st_mode & 07777) != 0) return errno;
    const bool mayChown = ::geteuid() == 0 || old.st_uid == ::geteuid();
    if (mayChown && ::fchown(fd, old.st_uid, old.st_gid) != 0) return errno;
    return 0;
}

int writeAll(int fd, const QByteArray& contents, const SystemCalls& calls)
{
    for (qsizetype written = 0; written < contents.size();) {
        const ssize_t count
            = calls.write(fd, contents.constData() + written, static_cast<size_t>(contents.size() - written));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return errno;
        if (count == 0) return EIO; // no progress and no reason: never loop for ever
        written += count;
    }
    return 0;
}

// A closed, synced copy of `contents` with the old file's mode; the errno value of the first failed step.
int fill(int fd, int folder, const QByteArray& name, const QByteArray& contents, const SystemCalls& calls)
{
    if (const int error = keepModeAndOwner(fd, folder, name)) {
        calls.close(fd);
        return error;
    }
    return writeAndClose(fd, contents, calls);
}

} // namespace

WriteError unchanged(const QString& what, int code)
{
    if (code == ENOSPC || code == EDQUOT)
        return { QStringLiteral("Not enough space to save %1. Nothing was changed.").arg(what), code };
    return { QStringLiteral("Could not save %1 (%2). Nothing was changed.").arg(what, errnoText(code)),
        code };
}

SystemCalls SystemCalls::system()
{
    return { [](int folder, const char* name, int flags, mode_t mode) {
                return ::openat(folder, name, flags, mode);
            },
        [](int fd, const char* data, size_t size) { return ::write(fd, data, size); }, ::fsync, ::close,
        [](int folder, const char* from, const char* to) { return ::renameat(folder, from, folder, to); } };
}

void write(const QString& path, const QByteArray& contents, const QString& what)
{
    write(path, contents, what, SystemCalls::system());
}

void write(const QString& path, const QByteArray& contents, const QString& what, const SystemCalls& calls)
{
    const QFileInfo target(fileToReplace(path));
    const Descriptor folder = makeFolder(target.absolutePath(), what);
    const QByteArray name = QFile::encodeName(target.fileName());
    const Temporary temporary = createTemporary(folder.get(), name, calls, what);
    int error = fill(temporary.fd, folder.get(), name, contents, calls);
    if (error == 0 && calls.rename(folder.get(), temporary.name.constData(), name.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(folder.get(), temporary.name.constData(), 0);
        throw unchanged(what, error);
    }
    // The folder renamed in, by the descriptor it was renamed through: a folder put at its path since
    // holds nothing of this write.
    if (const int code = syncFolder(folder, calls))
        throw WriteError(
            QStringLiteral("Could not confirm that %1 was saved (%2).").arg(what, errnoText(code)), code);
}

int writeAndClose(int fd, const QByteArray& contents, const SystemCalls& calls)
{
    int error = writeAll(fd, contents, calls);
    if (error == 0 && calls.fsync(fd) != 0) error = errno;
    // A close is never retried: the descriptor is gone whatever it returned.
    if (calls.close(fd) != 0 && error == 0) error = errno;
    return error;
}

int syncFolder(const QString& folder, const SystemCalls& calls)
{
    const Descriptor fd = openFolder(folder);
    if (!fd.isOpen()) return errno;
    return syncFolder(fd, calls);
}

int syncFolder(const Descriptor& folder, const SystemCalls& calls)
{
    return calls.fsync(folder.get()) == 0 ? 0 : errno;
}

int renameWithoutReplacing(const QString& from, const QString& to)
{
    return renameExclusively(
        AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData());
}

std::optional<QString> setAside(const QString& path)
{
    if (!QFileInfo::exists(path)) return std::nullopt;
    const QString stamped = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    // Set-asides within one millisecond (two windows, a quick retry) each keep a name of their own.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString aside = attempt == 0 ? stamped : stamped + u'-' + QString::number(attempt);
        const int error = renameWithoutReplacing(path, aside);
        if (error == 0) return aside;
        if (error != EEXIST && error != ENOTEMPTY) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QByteArray> contents(const QString& path)
{
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    QByteArray bytes;
    if (!file.isOpen() || readAll(file.get(), bytes) != 0) return std::nullopt;
    return bytes;
}

int readAll(int fd, QByteArray& contents, std::optional<qint64> most)
{
    char chunk[65536];
    for (;;) {
        const qint64 room = most ? *most - contents.size() : qint64(sizeof chunk);
        if (room <= 0) return 0;
        const ssize_t count = ::read(fd, chunk, size_t(std::min<qint64>(room, sizeof chunk)));
        if (count > 0)
            contents.append(chunk, count);
        else if (count == 0)
            return 0;
        else if (errno != EINTR)
            return errno;
    }
}

FileLock lockForUpdate(
    const QString& path, const QString& what, std::optional<std::chrono::milliseconds> limit)
{
    std::error_code error;
    std::filesystem::create_directories(
        QFile::encodeName(QFileInfo(path).absolutePath()).toStdString(), error);
    if (error) throw unchanged(what, error.value());
    const QString lockPath = path + QStringLiteral(".lock");
    if (!limit) {
        FileLock lock = FileLock::take(lockPath, true);
        if (!lock.isHeld()) throw unchanged(what, lock.error());
        return lock;
    }
    // flock cannot wait for a while only: it is asked again until the limit has passed.
    const auto deadline = std::chrono::steady_clock::now() + *limit;
    for (;;) {
        FileLock lock = FileLock::take(lockPath, false);
        if (lock.isHeld()) return lock;
        if (lock.error() != EWOULDBLOCK) throw unchanged(what, lock.error());
        if (std::chrono::steady_clock::now() >= deadline)
            throw WriteError(QStringLiteral("Another Mossgate Dadov process is updating %1, so it was not "
                                            "saved. Nothing was changed; try again in a moment.")
                                 .arg(what),
                EWOULDBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace vellumtide::StoredFile
