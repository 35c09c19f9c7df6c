/*
 * Locks a file by path and keeps the open descriptor as the lock. take retries until the inode it
 * locked is the one the path names. removeAndRelease unlinks while still holding, which sends
 * waiters round that loop.
 */
#include "base/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide {

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

FileLock FileLock::take(const QString& path, bool wait)
{
    FileLock lock;
    lock.m_path = path;
    const QByteArray name = QFile::encodeName(path);
    for (;;) {
        Descriptor fd(::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.isOpen()) {
            lock.m_error = errno;
            return lock;
        }
        int locked;
        // A signal can interrupt a waiting flock; only that failure is retried.
        do
            locked = ::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB));
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            lock.m_error = errno;
            return lock;
        }
        // The holder before may have removed the file once it was done: a lock on a file that no
        // longer bears the name guards nothing.
        struct stat held { };
        struct stat named { };
        const bool found = ::fstat(fd.get(), &held) == 0 && ::lstat(name.constData(), &named) == 0;
        // ENOENT means the name was unlinked meanwhile, so the loop closes this descriptor and
        // opens the path anew.
        if (!found && errno != ENOENT) {
            lock.m_error = errno;
            return lock;
        }
        if (found && sameFile(held, named)) {
            lock.m_fd = std::move(fd);
            return lock;
        }
    }
}

void FileLock::removeAndRelease()
{
    // Without the lock, the file at the path may be another holder's, so it stays.
    if (!isHeld()) return;
    ::unlink(QFile::encodeName(m_path).constData());
    m_fd.reset();
}

} // namespace vellumtide
