#pragma once

#include "scan/Measurement.h"

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace vellumtide {

// What moving a set of measured folders away together gives back to the disk once the Trash is emptied:
// their bytes, except those of files with links outside the set. A file linked from two folders of the set
// counts once, fully. The folders are counted as given: one inside another is the caller's to leave out.
// Kept up to date folder by folder, so a change costs the files with several links of that folder only.
class FreedSpace {
public:
    // Counts `measurement` under `key`, in place of what was counted under it before.
    void set(const QString& key, const Measurement& measurement);
    // An unknown key is ignored.
    void remove(const QString& key);
    bool contains(const QString& key) const { return m_parts.contains(key); }
    QList<QString> keys() const { return m_parts.keys(); }
    qint64 bytes() const { return m_unlinked + m_whole; }

    // What moving one measured folder away alone frees, and why that is less than its size.
    struct Alone {
        qint64 bytes = 0;
        // Files with several links, all of them inside the folder: its size counts each at every path, the
        // disk gets it back once.
        qsizetype linkedInside = 0;
        // The most links one of those has (2: each is linked twice).
        qint64 mostLinksInside = 0;
        // Files with a link outside the folder: they stay on the disk.
        qsizetype linkedOutside = 0;

        bool operator==(const Alone&) const = default;
    };
    static Alone alone(const Measurement& measurement);
    // The same for every folder counted, moved away together: a file linked from two of them is inside.
    Alone together() const;
    // alone(measurement).bytes.
    static qint64 of(const Measurement& measurement);

private:
    struct Shared {
        qint64 links = 0;
        qint64 bytes = 0;
        qint64 paths = 0; // its links inside the counted folders
    };

    void count(const Measurement& measurement, int sign);

    QHash<QString, Measurement> m_parts;
    QHash<std::pair<quint64, quint64>, Shared> m_files; // by device and inode
    qint64 m_unlinked = 0; // the bytes of files with a single link
    qint64 m_whole = 0; // the bytes of the linked files whose every link is counted
};

} // namespace vellumtide
