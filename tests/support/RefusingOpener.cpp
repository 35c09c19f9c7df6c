#include "support/RefusingOpener.h"

#include <cerrno>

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

} // namespace testsupport
