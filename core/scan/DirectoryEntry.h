#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vellumtide {

// One entry of a directory listing, as the file system holds it.
struct DirectoryEntry {
    enum class Type { directory, symbolicLink, other, unknown };

    QByteArray rawName;
    Type type = Type::unknown;

    // The name as text, or nothing when the bytes do not survive a round trip through text (names
    // that are not valid in the file-name encoding). A path built from a lossy name could later
    // address a different item, so callers leave such entries out.
    std::optional<QString> name() const;

    bool operator==(const DirectoryEntry&) const = default;
};

// A file name as text; nothing when it is lossy (see DirectoryEntry::name).
std::optional<QString> decodeFileName(const QByteArray& rawName);

// Whether `name` is "." or "..", which every listing holds for the folder itself and its parent.
inline bool isSelfOrParentName(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace vellumtide
