#pragma once

#include "scan/DirectoryEntry.h"

#include <QByteArray>
#include <QString>

#include <dirent.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellumtide {

// Opens the directory `name` relative to the directory descriptor `dirFd` (or AT_FDCWD) and returns
// a descriptor, or -1 with errno set. The seam through which tests make folders unreadable.
using DirectoryOpener = std::function<int(int dirFd, const char* name)>;

// One open directory. Owns its descriptor; move-only. Never follows a symbolic link: a final
// component that is a link fails to open.
class DirectoryReader {
public:
    // The opener used when none is given: openat with O_DIRECTORY, O_NOFOLLOW and O_CLOEXEC.
    static int openDirectoryAt(int dirFd, const char* name);

    // Opens an absolute path. A null opener means openDirectoryAt.
    static DirectoryReader open(const QString& path, const DirectoryOpener& opener = {});

    // Opens the entry `name` of this directory; a closed reader when this one is closed.
    DirectoryReader openChild(const QByteArray& name, const DirectoryOpener& opener = {}) const;

    bool isOpen() const { return m_dir != nullptr; }

    // The open directory's descriptor, which it keeps; -1 when closed.
    int fd() const { return m_dir ? ::dirfd(m_dir.get()) : -1; }

    // The device the directory lies on; nothing when closed or when it can't be asked.
    std::optional<dev_t> device() const;

    // Every entry but "." and "..", in the order the file system lists them. A type the listing
    // leaves open is read with one fstatat that does not follow links; an entry that vanished by
    // then keeps the type `unknown`. Reads the directory once; later calls return nothing.
    std::vector<DirectoryEntry> entries();

    // Only the names, without typing anything.
    std::vector<QByteArray> rawNames();

    // Why the listing stopped before the end of the directory (an errno: EIO on a failing disk…), or 0
    // when it was read to the end. The entries given before are then not all of it.
    int listingError() const { return m_listingError; }

private:
    struct Closer {
        void operator()(DIR* dir) const;
    };

    DirectoryReader() = default;
    static DirectoryReader adopt(int fd);
    template <typename Visit> void forEachRaw(Visit&& visit);

    std::unique_ptr<DIR, Closer> m_dir;
    int m_listingError = 0;
};

} // namespace vellumtide
