#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <sys/types.h>

namespace vellumtide {

// One entry of a directory listing, as the file system holds it.
struct DirectoryEntry {
    enum class Type { directory, symbolicLink, other, unknown };

    // What a stat of the entry gave, which never follows a link; times are nanoseconds since the epoch.
    struct Seen {
        mode_t mode = 0;
        qint64 size = 0;
        qint64 modified = 0;
        // When its bytes, its time or its other facts last changed (`st_ctim`), which nothing puts back.
        qint64 changed = 0;

        bool operator==(const Seen&) const = default;
    };

    QByteArray rawName;
    Type type = Type::unknown;
    // Where the walk that listed the entry made a stat of it anyway (to measure it): a look at the listing
    // then asks no stat of its own.
    std::optional<Seen> seen = std::nullopt;

    // The name as text, or nothing when the bytes do not survive a round trip through text (names
    // that are not valid in the file-name encoding). A path built from a lossy name could later
    // address a different item, so callers leave such entries out.
    std::optional<QString> name() const;

    // The type a listing gives (a dirent's d_type); `unknown` where it leaves the type to a stat.
    static Type ofListed(unsigned char listedType);
    // The type a stat gives (st_mode), which never follows a link.
    static Type ofMode(mode_t mode);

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
