#include "scan/look/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide::RecordFile {

namespace {

// `name` open as a regular file, with what fstat says of it.
std::optional<std::pair<Descriptor, struct stat>> openRegular(int folderFd, const char* name)
{
    if (folderFd < 0 && folderFd != AT_FDCWD) return std::nullopt;
    // Looked at before it is opened: opening a pipe frees a writer waiting on it, and opening a device acts
    // on it (a serial line's board resets).
    struct stat seen { };
    if (::fstatat(folderFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
        return std::nullopt;
    // Never waits on a pipe swapped into its place since.
    Descriptor fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat about { };
    if (!fd.isOpen() || ::fstat(fd.get(), &about) != 0 || !S_ISREG(about.st_mode)) return std::nullopt;
    return std::pair { std::move(fd), about };
}

} // namespace

std::optional<Contents> readWithTime(int folderFd, const char* name, qint64 most)
{
    const std::optional<std::pair<Descriptor, struct stat>> opened = openRegular(folderFd, name);
    if (!opened || opened->second.st_size > most) return std::nullopt;
    const auto& [fd, about] = *opened;
    Contents contents { QByteArray(about.st_size, Qt::Uninitialized),
        qint64(about.st_mtim.tv_sec) * 1'000'000'000 + about.st_mtim.tv_nsec };
    qint64 done = 0;
    while (done < contents.bytes.size()) {
        const ssize_t got = ::read(
            fd.get(), contents.bytes.data() + done, static_cast<size_t>(contents.bytes.size() - done));
        if (got <= 0) return std::nullopt;
        done += got;
    }
    return contents;
}

std::optional<QByteArray> read(int folderFd, const char* name, qint64 most)
{
    std::optional<Contents> contents = readWithTime(folderFd, name, most);
    if (!contents) return std::nullopt;
    return std::move(contents->bytes);
}

std::optional<Opened> open(int folderFd, const char* name)
{
    std::optional<std::pair<Descriptor, struct stat>> opened = openRegular(folderFd, name);
    if (!opened) return std::nullopt;
    return Opened { std::move(opened->first), qint64(opened->second.st_size) };
}

} // namespace vellumtide::RecordFile
