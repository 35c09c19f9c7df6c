#include "scan/look/RecordFile.h"

#include "base/Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide::RecordFile {

std::optional<Contents> readWithTime(int folderFd, const char* name, qint64 most)
{
    if (folderFd < 0 && folderFd != AT_FDCWD) return std::nullopt;
    // Never waits on a pipe put in a record's place.
    const Descriptor fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat about { };
    if (!fd.isOpen() || ::fstat(fd.get(), &about) != 0 || !S_ISREG(about.st_mode) || about.st_size > most)
        return std::nullopt;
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

} // namespace vellumtide::RecordFile
