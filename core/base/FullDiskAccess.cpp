/*
 * Tries the listed files under the home folder one after another and turns the first success, or
 * the kind of errors met, into a status.
 */
#include "base/FullDiskAccess.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vellumtide::FullDiskAccess {

namespace {
constexpr std::array protectedPaths {
    "Library/Application Support/com.apple.TCC/TCC.db",
    "Library/Safari/Bookmarks.plist",
    "Library/Containers/com.apple.stocks",
};
} // namespace

int posixOpen(const char* path, int flags)
{
    return ::open(path, flags | O_CLOEXEC);
}

Status status(const QString& home, const OpenFile& open)
{
    bool refused = false;
    for (const char* relative : protectedPaths) {
        const QByteArray path = QFile::encodeName(home + QLatin1Char('/') + QLatin1String(relative));
        const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            return Status::granted;
        }
        // One permission error is enough for denied, even when the other files are merely missing:
        // EPERM followed by ENOENT twice still ends as denied.
        refused = refused || errno == EPERM || errno == EACCES;
    }
    return refused ? Status::denied : Status::unknown;
}

} // namespace vellumtide::FullDiskAccess
