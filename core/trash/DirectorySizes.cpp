#include "trash/DirectorySizes.h"

#include "trash/TrashInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide::DirectorySizes {

bool isKept(const TrashFolder& trash)
{
    struct stat info { };
    return ::fstatat(trash.folder.get(), "directorysizes", &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(info.st_mode);
}

void append(const TrashFolder& trash, const QList<Entry>& entries)
{
    if (entries.isEmpty()) return;
    const int fd = ::openat(trash.folder.get(), "directorysizes", O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    QByteArray lines;
    // A cache whose last line another program left without its end gets one first.
    struct stat info { };
    char last = '\n';
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        if (::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') lines.append('\n');
    for (const Entry& entry : entries)
        lines += QByteArray::number(entry.bytes) + ' ' + QByteArray::number(entry.infoTime) + ' '
            + TrashInfo::encodedPath(entry.name) + '\n';
    // Only a cache: a line that could not be written leaves a folder file managers measure themselves.
    for (qsizetype written = 0; written < lines.size();) {
        const ssize_t count = ::write(fd, lines.constData() + written, size_t(lines.size() - written));
        if (count <= 0) break;
        written += count;
    }
    ::close(fd);
}

} // namespace vellumtide::DirectorySizes
