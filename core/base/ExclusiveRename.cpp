#include "base/ExclusiveRename.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace vellumtide {

int renameExclusively(int fromFolder, const char* from, int toFolder, const char* to)
{
#ifdef Q_OS_MACOS
    return ::renameatx_np(fromFolder, from, toFolder, to, RENAME_EXCL) == 0 ? 0 : errno;
#else
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A plain rename would replace a file, or an empty folder, that stands at `to`.
    struct stat existing { };
    if (::fstatat(toFolder, to, &existing, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(fromFolder, from, toFolder, to) == 0 ? 0 : errno;
#endif
}

} // namespace vellumtide
