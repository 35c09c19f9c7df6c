#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vellumtide {

// Which file a path named at one moment: its device and inode. A folder renamed, or swapped for
// another one under the same name, keeps or changes it accordingly, whatever its path says.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;

    // The identity of the entry at `path` itself (a link is not followed); none when nothing is there.
    static std::optional<FileIdentity> of(const QString& path);
    // The identity of the file open as `fd`; none when it can't be read.
    static std::optional<FileIdentity> ofOpenFile(int fd);

    bool operator==(const FileIdentity&) const = default;
};

} // namespace vellumtide
