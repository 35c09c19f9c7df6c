#include "archive/FolderCopy.h"

#include "archive/Sha256.h"
#include "base/CancellationError.h"
#include "base/Descriptor.h"
#include "base/ErrnoText.h"
#include "base/Error.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide::FolderCopy {

namespace {

constexpr qint64 kProgressStep = 8 * 1024 * 1024;

[[noreturn]] void fail(const QString& what, int code)
{
    throw Error(QStringLiteral("%1: %2").arg(what, errnoText(code)));
}

// Which side failed is said in words: a file gone from the copy is no fault of the source.
[[noreturn]] void failReading(const WalkItem& item, int code)
{
    fail(QStringLiteral("Cannot read %1").arg(item.displayPath()), code);
}

[[noreturn]] void failWriting(const WalkItem& item, int code)
{
    fail(QStringLiteral("Cannot write %1 in the copy").arg(item.displayPath()), code);
}

void checkStop(std::stop_token stop)
{
    if (stop.stop_requested()) throw CancellationError();
}

void writeAll(int out, const char* chunk, ssize_t count, const WalkItem& item)
{
    for (ssize_t written = 0; written < count;) {
        const ssize_t step = ::write(out, chunk + written, size_t(count - written));
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) failWriting(item, step < 0 ? errno : EIO);
        written += step;
    }
}

ssize_t readSome(int in, char* chunk, const WalkItem& item)
{
    for (;;) {
        const ssize_t count = ::read(in, chunk, copyChunkSize);
        if (count >= 0) return count;
        if (errno != EINTR) failReading(item, errno);
    }
}

// A file of more than one chunk is hashed on another thread, one chunk behind: while a chunk is hashed,
// it is written and the next one is read into the other half of `buffer`. A file of one chunk is hashed
// here, as handing it over would cost more than hashing it.
QByteArray loopCopy(int in, int out, const WalkItem& item, std::stop_token stop, char* buffer)
{
    Sha256 sha;
    const bool large = item.info.st_size > qint64(copyChunkSize);
    std::future<void> hashing;
    for (size_t half = 0;; half ^= 1) {
        char* chunk = buffer + half * copyChunkSize;
        const ssize_t count = readSome(in, chunk, item);
        if (hashing.valid()) hashing.get();
        if (count == 0) return sha.result();
        if (large)
            hashing = std::async(std::launch::async, [&sha, chunk, count] { sha.add(chunk, size_t(count)); });
        else
            sha.add(chunk, size_t(count));
        writeAll(out, chunk, count, item);
        checkStop(stop);
    }
}

// Where the destination keeps modes, a mode it refuses fails the copy, as the copy would not be what
// the user archived; where it cannot keep them the content is all there is to copy, as the platform's
// own copy does. Times are kept where the file system allows.
void keepModeAndTimes(const QByteArray& target, const WalkItem& item, const DestinationDrive& drive)
{
    if (!S_ISLNK(item.info.st_mode) && drive.set(target, item.info.st_mode & 07777) != 0
        && drive.keepsModes) {
        const int code = errno;
        throw Error(QStringLiteral("Cannot set the permissions of %1 in the copy: %2")
                        .arg(item.displayPath(), errnoText(code)));
    }
    const timespec times[2] = { item.info.st_atim, item.info.st_mtim };
    ::utimensat(AT_FDCWD, target.constData(), times, AT_SYMLINK_NOFOLLOW);
}

struct TreeCopy {
    QByteArray target;
    qint64 totalBytes;
    const ArchiveEventSink& emit;
    std::stop_token stop;
    const DestinationDrive& drive;
    qint64 copied = 0;
    qint64 sinceReport = 0;
    std::unique_ptr<char[]> buffer;
    CopyDigest digest;
    // The first copy of each file with more names than one, and its hash, by the source's identity.
    struct FirstName {
        QByteArray target;
        QByteArray hash;
    };
    QHash<std::pair<dev_t, ino_t>, FirstName> firstNames;

    QByteArray targetOf(const WalkItem& item) const
    {
        return item.relativePath.isEmpty() ? target : target + '/' + item.relativePath;
    }

    void enter(const WalkItem& item)
    {
        if (!drive.holds(item)) return;
        const QByteArray to = targetOf(item);
        const mode_t type = item.info.st_mode & S_IFMT;
        if (type == S_IFDIR) {
            if (::mkdir(to.constData(), 0700) != 0) failWriting(item, errno);
        } else if (type == S_IFLNK) {
            if (::symlink(FolderWalk::linkText(item).constData(), to.constData()) != 0)
                failWriting(item, errno);
            keepModeAndTimes(to, item, drive);
        } else if (type == S_IFREG) {
            digest.add(item);
            digest.addFileHash(item.relativePath, copyRegular(item, to));
            counted(item);
            return;
        } else if (type == S_IFIFO) {
            if (::mkfifo(to.constData(), item.info.st_mode & 07777) != 0) failWriting(item, errno);
            keepModeAndTimes(to, item, drive);
        } else if (type == S_IFCHR || type == S_IFBLK) {
            throw Error(item.displayPath() + QStringLiteral(" is a device file, which cannot be archived"));
        }
        if (type != S_IFDIR) digest.add(item, drive);
    }

    // A file met under a second name becomes a second name of its copy, where the drive allows it, so
    // that a hard-linked pair comes back as one file and takes its room once.
    QByteArray copyRegular(const WalkItem& item, const QByteArray& to)
    {
        if (item.info.st_nlink < 2) return copyFile(item, to, stop, buffer.get(), drive);
        const std::pair<dev_t, ino_t> identity { item.info.st_dev, item.info.st_ino };
        const auto first = firstNames.constFind(identity);
        if (first == firstNames.cend()) {
            const QByteArray hash = copyFile(item, to, stop, buffer.get(), drive);
            firstNames.insert(identity, { to, hash });
            return hash;
        }
        if (!drive.keepsHardLinks) return copyFile(item, to, stop, buffer.get(), drive);
        if (::link(first->target.constData(), to.constData()) != 0) failWriting(item, errno);
        return first->hash;
    }

    // A folder gets its mode and time once its content is in, since adding entries changes both.
    void leave(const WalkItem& item)
    {
        keepModeAndTimes(targetOf(item), item, drive);
        digest.add(item, drive);
    }

    void counted(const WalkItem& item)
    {
        copied += item.info.st_size;
        sinceReport += item.info.st_size;
        if (sinceReport < kProgressStep) return;
        sinceReport = 0;
        emit(ArchiveEvents::Progress { copied, totalBytes, item.displayPath() });
    }
};

} // namespace

CopyDigest copyTree(const QString& source, const QString& target, qint64 totalBytes,
    const ArchiveEventSink& emit, std::stop_token stop, const DirectoryOpener& opener,
    const DestinationDrive& drive, CopyDigest::Detail detail)
{
    TreeCopy copy { QFile::encodeName(target), totalBytes, emit, stop, drive, 0, 0,
        std::make_unique_for_overwrite<char[]>(copyBufferSize), CopyDigest(detail), {} };
    FolderWalk::walk(
        source, opener, stop, [&](const WalkItem& item) { copy.enter(item); },
        [&](const WalkItem& item) { copy.leave(item); });
    emit(ArchiveEvents::Progress { copy.copied, totalBytes, QString() });
    return std::move(copy.digest);
}

QByteArray copyFile(const WalkItem& item, const QByteArray& target, std::stop_token stop, char* buffer,
    const DestinationDrive& drive)
{
    const Descriptor in(
        ::open(item.path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in.isOpen()) failReading(item, errno);
    struct stat opened { };
    // What was opened must still be the regular file the walk saw, not something put in its place.
    if (::fstat(in.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != item.info.st_ino)
        throw Error(item.displayPath() + QStringLiteral(" changed while it was being copied"));
    Descriptor out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.isOpen()) failWriting(item, errno);
    const QByteArray hash = loopCopy(in.get(), out.get(), item, stop, buffer);
    keepModeAndTimes(target, item, drive);
    // Closed here, so that a write error the file system reports only at close is seen.
    if (const int code = out.close()) failWriting(item, code);
    return hash;
}

int syncFileSystem(const QString& folder)
{
    const Descriptor fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen()) return errno;
#ifdef __linux__
    return ::syncfs(fd.get()) == 0 ? 0 : errno;
#else
    ::sync();
    return ::fsync(fd.get()) == 0 ? 0 : errno;
#endif
}

} // namespace vellumtide::FolderCopy
