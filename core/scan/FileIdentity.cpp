#include "scan/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace vellumtide {

std::optional<FileIdentity> FileIdentity::of(const QString& path)
{
    QByteArray native = QFile::encodeName(path);
    // A trailing '/' would make the kernel follow a link named by the last component.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    struct stat info { };
    if (::lstat(native.constData(), &info) != 0) return std::nullopt;
    return FileIdentity { static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino) };
}

std::optional<FileIdentity> FileIdentity::ofOpenFile(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return FileIdentity { static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino) };
}

} // namespace vellumtide
