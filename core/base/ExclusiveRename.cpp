#include "base/ExclusiveRename.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide {

int renameExclusively(int fromFolder, const char* from, int toFolder, const char* to)
{
#ifdef Q_OS_MACOS
    return ::renameatx_np(fromFolder, from, toFolder, to, RENAME_EXCL) == 0 ? 0 : errno;
#else
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    return renameClaimingTheName(fromFolder, from, toFolder, to);
#endif
}

namespace {

// The errno values of a file system that makes no hard links (as opposed to one refusing this link).
bool knowsNoHardLinks(int code)
{
    return code == EPERM || code == EOPNOTSUPP || code == ENOSYS;
}

// Takes the name `to` with an empty folder or file made there exclusively; its stat, or the errno value.
int makeStandIn(int toFolder, const char* to, bool folder, struct stat& made)
{
    if (folder) {
        if (::mkdirat(toFolder, to, 0700) != 0) return errno;
    } else {
        const int fd = ::openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return errno;
        ::close(fd);
    }
    if (::fstatat(toFolder, to, &made, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    const int code = errno;
    ::unlinkat(toFolder, to, folder ? AT_REMOVEDIR : 0);
    return code;
}

// Removes the stand-in, and nothing that took its place.
void removeStandIn(int toFolder, const char* to, bool folder, const struct stat& made)
{
    struct stat now { };
    if (::fstatat(toFolder, to, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != made.st_dev
        || now.st_ino != made.st_ino)
        return;
    ::unlinkat(toFolder, to, folder ? AT_REMOVEDIR : 0);
}

} // namespace

int renameClaimingTheName(int fromFolder, const char* from, int toFolder, const char* to)
{
    struct stat item { };
    if (::fstatat(fromFolder, from, &item, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    const bool folder = S_ISDIR(item.st_mode);
    if (!folder) {
        if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
            if (::unlinkat(fromFolder, from, 0) == 0) return 0;
            const int code = errno;
            ::unlinkat(toFolder, to, 0);
            return code;
        }
        if (!knowsNoHardLinks(errno)) return errno;
    }
    struct stat standIn { };
    if (const int code = makeStandIn(toFolder, to, folder, standIn)) return code;
    if (::renameat(fromFolder, from, toFolder, to) == 0) return 0;
    const int code = errno;
    removeStandIn(toFolder, to, folder, standIn);
    return code;
}

} // namespace vellumtide
