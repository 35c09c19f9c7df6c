#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>

namespace vellumtide {

// The mounts this process sees (Linux's /proc/self/mountinfo), each a file system or a bind mount of
// a folder. A rename never crosses from one mount to another, and a folder that holds a mount point
// holds data that lies elsewhere.
class MountTable {
public:
    // A folder of a file system: the file system's device number (as stat gives st_dev) and the folder's
    // path from that file system's top.
    struct Source {
        quint64 device = 0;
        QByteArray folder;

        // Whether this is `other` or a folder below it: the same file system, and a path from its top
        // that is or lies below the other's.
        bool isOrLiesIn(const Source& other) const;

        bool operator==(const Source&) const = default;
    };

    struct Mount {
        int id = 0;
        QByteArray point; // absolute, as the file system spells it
        Source shown; // what the mount shows at its point: a file system's top, or a folder of it when bound

        bool operator==(const Mount&) const = default;
    };

    // The table as the kernel lists it now; empty when it can't be read.
    static MountTable read();
    // The same, parsed again only when the kernel's text of it changed: for looks that ask many times a
    // second. Safe from any thread.
    static MountTable current();
    // The table from the text of a mountinfo file; lines that don't parse are passed over.
    static MountTable parse(const QByteArray& mountinfo);

    // The mount that holds `path` (absolute, without links): of those whose point is `path` or one of
    // its folders, the deepest, and of several at one point the last mounted, which hides the others.
    // None when the table is empty.
    std::optional<Mount> holding(const QByteArray& path) const;

    // The folder of a file system that `path` (absolute, without links) shows, as the table tells it
    // without asking the file system: two paths whose sources are equal show one folder, as a bind mount
    // shows it a second time. None when the table is empty.
    std::optional<Source> sourceOf(const QByteArray& path) const;

    // Whether a file system is mounted right at `path` (absolute, without links), as the table tells it
    // without asking the file system, which might never answer (a stopped FUSE daemon, a dead share).
    bool isPoint(const QByteArray& path) const;

    // A mount point at `path` or anywhere below it; none when there is none.
    std::optional<QByteArray> pointAtOrBelow(const QByteArray& path) const;

    // Every mount, in the order mounted.
    const QList<Mount>& mounts() const { return m_mounts; }

private:
    QList<Mount> m_mounts;
};

} // namespace vellumtide
