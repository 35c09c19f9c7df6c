/*
 * Opens directories and lists them through an owned DIR stream. Opening by path and opening a
 * child both end in adopt(), which takes over the opener's descriptor, and both kinds of listing
 * run through forEachRaw(), which reads the stream to its end and records a failure. The stream is
 * never rewound, so a reader serves one listing, and listingError() tells something only after it.
 */
#include "scan/DirectoryReader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide {

namespace {

DirectoryEntry::Type typeFromStat(int dirFd, const char* name)
{
    struct stat info { };
    // A failed stat is not reported as a listing error; the entry just stays `unknown`.
    if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
        return DirectoryEntry::Type::unknown;
    return DirectoryEntry::ofMode(info.st_mode);
}

} // namespace

void DirectoryReader::Closer::operator()(DIR* dir) const
{
    ::closedir(dir);
}

int DirectoryReader::openDirectoryAt(int dirFd, const char* name)
{
    return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

DirectoryReader DirectoryReader::adopt(int fd)
{
    DirectoryReader reader;
    if (fd < 0) return reader;
    reader.m_dir.reset(::fdopendir(fd));
    // On success fdopendir takes over the descriptor, and closedir will close it; on failure it is
    // still ours to close.
    if (!reader.m_dir) ::close(fd);
    return reader;
}

DirectoryReader DirectoryReader::open(const QString& path, const DirectoryOpener& opener)
{
    const QByteArray native = QFile::encodeName(path);
    return adopt(
        opener ? opener(AT_FDCWD, native.constData()) : openDirectoryAt(AT_FDCWD, native.constData()));
}

DirectoryReader DirectoryReader::openChild(const QByteArray& name, const DirectoryOpener& opener) const
{
    if (!m_dir) return {};
    // The child is opened relative to this descriptor, so renaming a folder above it does not lead
    // elsewhere.
    const int fd = ::dirfd(m_dir.get());
    return adopt(opener ? opener(fd, name.constData()) : openDirectoryAt(fd, name.constData()));
}

std::optional<dev_t> DirectoryReader::device() const
{
    struct stat info { };
    if (!m_dir || ::fstat(::dirfd(m_dir.get()), &info) != 0) return std::nullopt;
    return info.st_dev;
}

template <typename Visit> void DirectoryReader::forEachRaw(Visit&& visit)
{
    if (!m_dir) return;
    for (;;) {
        // readdir tells its end from its failure only by errno.
        errno = 0;
        const dirent* entry = ::readdir(m_dir.get());
        if (entry == nullptr) break;
        if (!isSelfOrParentName(entry->d_name)) visit(*entry);
    }
    // The loop resets errno before each readdir, so what `visit` left there, such as from a failed
    // stat, is not mistaken for a listing failure.
    if (errno != 0) m_listingError = errno;
}

std::vector<DirectoryEntry> DirectoryReader::entries()
{
    std::vector<DirectoryEntry> result;
    const int fd = m_dir ? ::dirfd(m_dir.get()) : -1;
    forEachRaw([&](const dirent& entry) {
        DirectoryEntry::Type type = DirectoryEntry::ofListed(entry.d_type);
        if (type == DirectoryEntry::Type::unknown) type = typeFromStat(fd, entry.d_name);
        // The name is copied because the next readdir may overwrite the dirent.
        result.push_back({ QByteArray(entry.d_name), type });
    });
    return result;
}

std::vector<QByteArray> DirectoryReader::rawNames()
{
    std::vector<QByteArray> result;
    forEachRaw([&](const dirent& entry) { result.emplace_back(entry.d_name); });
    return result;
}

} // namespace vellumtide
