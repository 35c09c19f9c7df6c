#include "archive/DestinationDrive.h"

#include "archive/FolderWalk.h"
#include "base/Descriptor.h"
#include "base/ErrnoText.h"
#include "base/Error.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide {

namespace {

[[noreturn]] void cannotWrite(const QString& folder, int code)
{
    throw Error(QStringLiteral("Cannot write to %1: %2").arg(folder, errnoText(code)));
}

// Two modes, so that a drive that shows every file with one fixed mode keeps neither.
bool modesKept(const QString& folder, const DestinationDrive& drive)
{
    const QByteArray probe = QFile::encodeName(folder) + "/.mode-probe";
    if (!Descriptor(::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600))
             .isOpen())
        cannotWrite(folder, errno);
    bool kept = true;
    for (const mode_t mode : { mode_t(0640), mode_t(0604) }) {
        struct stat read { };
        if (drive.set(probe, mode) != 0 || ::lstat(probe.constData(), &read) != 0
            || (read.st_mode & 07777) != mode)
            kept = false;
    }
    if (::unlink(probe.constData()) != 0) cannotWrite(folder, errno);
    return kept;
}

// Only a drive that says it has no links (exFAT through FUSE says ENOSYS, FAT says EPERM) keeps none;
// any other refusal is a failure to write there, which the copy must not take for a drive's nature.
bool linksKept(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(folder) + "/.link-probe";
    const QByteArray text = QByteArrayLiteral("link-probe-target");
    if (::symlink(text.constData(), probe.constData()) != 0) {
        const int code = errno;
        if (code == EPERM || code == ENOSYS || code == EOPNOTSUPP) return false;
        cannotWrite(folder, code);
    }
    char read[32] = {};
    const ssize_t length = ::readlink(probe.constData(), read, sizeof read);
    if (::unlink(probe.constData()) != 0) cannotWrite(folder, errno);
    return length == text.size() && text == QByteArray(read, length);
}

// As with symbolic links, only a drive that says it has no hard links keeps none.
bool hardLinksKept(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(folder) + "/.hard-probe";
    const QByteArray second = probe + ".2";
    if (!Descriptor(::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600))
             .isOpen())
        cannotWrite(folder, errno);
    const int linked = ::link(probe.constData(), second.constData()) == 0 ? 0 : errno;
    struct stat read { };
    const bool kept = linked == 0 && ::lstat(probe.constData(), &read) == 0 && read.st_nlink == 2;
    if ((linked == 0 && ::unlink(second.constData()) != 0) || ::unlink(probe.constData()) != 0)
        cannotWrite(folder, errno);
    if (linked != 0 && linked != EPERM && linked != ENOSYS && linked != EOPNOTSUPP && linked != EMLINK)
        cannotWrite(folder, linked);
    return kept;
}

} // namespace

DestinationDrive DestinationDrive::probe(
    const QString& folder, std::function<int(const char* path, mode_t mode)> setMode)
{
    DestinationDrive drive { std::move(setMode) };
    drive.keepsModes = modesKept(folder, drive);
    drive.keepsLinks = linksKept(folder);
    drive.keepsHardLinks = hardLinksKept(folder);
    return drive;
}

bool DestinationDrive::holds(const WalkItem& item) const
{
    const mode_t type = item.info.st_mode & S_IFMT;
    return type != S_IFSOCK && (keepsLinks || type != S_IFLNK);
}

int DestinationDrive::set(const QByteArray& path, mode_t mode) const
{
    return setMode ? setMode(path.constData(), mode) : ::chmod(path.constData(), mode);
}

} // namespace vellumtide
