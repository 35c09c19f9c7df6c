/*
 * Wraps DirectoryReader::openDirectoryAt in openers that single out a set of folder names and pass
 * other names on to it.
 */
#include "support/RefusingOpener.h"

#include <cerrno>
#include <fcntl.h>

namespace testsupport {

vellumtide::DirectoryOpener refusing(QSet<QByteArray> names)
{
    return [names = std::move(names)](int fd, const char* name) {
        if (names.contains(QByteArray(name))) {
            errno = EACCES;
            return -1;
        }
        return vellumtide::DirectoryReader::openDirectoryAt(fd, name);
    };
}

vellumtide::DirectoryOpener unlistable(QSet<QByteArray> names)
{
    return [names = std::move(names)](int fd, const char* name) {
        // O_PATH needs no read permission on the folder, and reading entries through such a
        // descriptor fails with EBADF: the open succeeds, the listing doesn't.
        if (names.contains(QByteArray(name)))
            return ::openat(fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return vellumtide::DirectoryReader::openDirectoryAt(fd, name);
    };
}

} // namespace testsupport
