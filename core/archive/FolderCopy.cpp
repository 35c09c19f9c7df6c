#include "archive/FolderCopy.h"

#include "base/CancellationError.h"
#include "base/Error.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace vellumtide::FolderCopy {

namespace {

constexpr qint64 kProgressStep = 8 * 1024 * 1024;
constexpr size_t kKernelChunk = 64 * 1024 * 1024;
constexpr size_t kBufferSize = 1024 * 1024;

[[noreturn]] void fail(const QString& what, int code)
{
    throw Error(QStringLiteral("%1: %2").arg(what, FolderWalk::describeError(code)));
}

class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now, so that a write error the file system reports only at close is seen.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

void checkStop(std::stop_token stop)
{
    if (stop.stop_requested()) throw CancellationError();
}

// Returns false when the kernel can neither clone nor copy between these two files, before anything
// was written.
bool isUnsupported(int code)
{
    return code == EXDEV || code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == ENOTTY;
}

bool kernelCopy(int in, int out, const WalkItem& item, std::stop_token stop, KernelCopy& kernel)
{
#ifdef __linux__
    if (kernel.clone) {
        if (::ioctl(out, FICLONE, in) == 0) return true;
        kernel.clone = !isUnsupported(errno);
    }
    bool first = true;
    while (kernel.copyRange) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, kKernelChunk, 0);
        if (copied == 0) return true;
        if (copied < 0) {
            const int code = errno;
            if (first && isUnsupported(code)) {
                kernel.copyRange = false;
                return false;
            }
            fail(item.displayPath(), code);
        }
        first = false;
        checkStop(stop);
    }
    return false;
#else
    Q_UNUSED(in);
    Q_UNUSED(out);
    Q_UNUSED(item);
    Q_UNUSED(stop);
    Q_UNUSED(kernel);
    return false;
#endif
}

void loopCopy(int in, int out, const WalkItem& item, std::stop_token stop, KernelCopy& kernel)
{
    if (!kernel.buffer) kernel.buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    char* const buffer = kernel.buffer.get();
    for (;;) {
        const ssize_t count = ::read(in, buffer, kBufferSize);
        if (count == 0) return;
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(item.displayPath(), errno);
        }
        for (ssize_t written = 0; written < count;) {
            const ssize_t step = ::write(out, buffer + written, size_t(count - written));
            if (step < 0 && errno == EINTR) continue;
            if (step <= 0) fail(item.displayPath(), step < 0 ? errno : EIO);
            written += step;
        }
        checkStop(stop);
    }
}

// Mode and times are kept where the target's file system allows; a share that refuses them still
// receives the content, as the platform's own copy does.
void keepModeAndTimes(const QByteArray& target, const struct stat& info)
{
    const timespec times[2] = { info.st_atim, info.st_mtim };
    if (!S_ISLNK(info.st_mode)) ::chmod(target.constData(), info.st_mode & 07777);
    ::utimensat(AT_FDCWD, target.constData(), times, AT_SYMLINK_NOFOLLOW);
}

struct TreeCopy {
    QByteArray target;
    qint64 totalBytes;
    const ArchiveEventSink& emit;
    std::stop_token stop;
    qint64 copied = 0;
    qint64 sinceReport = 0;
    KernelCopy kernel;

    QByteArray targetOf(const WalkItem& item) const
    {
        return item.relativePath.isEmpty() ? target : target + '/' + item.relativePath;
    }

    void enter(const WalkItem& item)
    {
        const QByteArray to = targetOf(item);
        const mode_t type = item.info.st_mode & S_IFMT;
        if (type == S_IFDIR) {
            if (::mkdir(to.constData(), 0700) != 0) fail(item.displayPath(), errno);
        } else if (type == S_IFLNK) {
            if (::symlink(FolderWalk::linkText(item).constData(), to.constData()) != 0)
                fail(item.displayPath(), errno);
            keepModeAndTimes(to, item.info);
        } else if (type == S_IFREG) {
            copyFile(item, to, stop, kernel);
            counted(item);
        } else if (type == S_IFIFO) {
            if (::mkfifo(to.constData(), item.info.st_mode & 07777) != 0) fail(item.displayPath(), errno);
            keepModeAndTimes(to, item.info);
        } else if (type == S_IFCHR || type == S_IFBLK) {
            throw Error(item.displayPath() + QStringLiteral(" is a device file, which cannot be archived"));
        }
    }

    // A folder gets its mode and time once its content is in, since adding entries changes both.
    void leave(const WalkItem& item) const { keepModeAndTimes(targetOf(item), item.info); }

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

bool isCopied(const WalkItem& item)
{
    return !S_ISSOCK(item.info.st_mode);
}

void copyTree(const QString& source, const QString& target, qint64 totalBytes, const ArchiveEventSink& emit,
    std::stop_token stop, const DirectoryOpener& opener)
{
    TreeCopy copy { QFile::encodeName(target), totalBytes, emit, stop, 0, 0, {} };
    FolderWalk::walk(
        source, opener, stop, [&](const WalkItem& item) { copy.enter(item); },
        [&](const WalkItem& item) { copy.leave(item); });
    emit(ArchiveEvents::Progress { copy.copied, totalBytes, QString() });
}

void copyFile(const WalkItem& item, const QByteArray& target, std::stop_token stop, KernelCopy& kernel)
{
    Fd in(::open(item.path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0) fail(item.displayPath(), errno);
    struct stat opened { };
    // What was opened must still be the regular file the walk saw, not something put in its place.
    if (::fstat(in.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != item.info.st_ino)
        throw Error(item.displayPath() + QStringLiteral(" changed while it was being copied"));
    Fd out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) fail(item.displayPath(), errno);
    if (!kernelCopy(in.get(), out.get(), item, stop, kernel))
        loopCopy(in.get(), out.get(), item, stop, kernel);
    const timespec times[2] = { item.info.st_atim, item.info.st_mtim };
    ::fchmod(out.get(), item.info.st_mode & 07777);
    ::futimens(out.get(), times);
    if (out.close() != 0) fail(item.displayPath(), errno);
}

void syncFileSystem(const QString& folder)
{
    Fd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
#ifdef __linux__
    const bool written = fd.get() >= 0 && ::syncfs(fd.get()) == 0;
#else
    ::sync();
    const bool written = fd.get() >= 0 && ::fsync(fd.get()) == 0;
#endif
    if (!written) fail(QStringLiteral("Cannot write the copy to disk"), errno);
}

} // namespace vellumtide::FolderCopy
