#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace vellumtide {

// The mounts this process sees (Linux's /proc/self/mountinfo), each a file system or a bind mount of
// a folder. A rename never crosses from one mount to another, and a folder that holds a mount point
// holds data that lies elsewhere.
class MountTable {
public:
    struct Mount {
        int id = 0;
        QByteArray point; // absolute, as the file system spells it

        bool operator==(const Mount&) const = default;
    };

    // The table as the kernel lists it now; empty when it can't be read.
    static MountTable read();
    // The table from the text of a mountinfo file; lines that don't parse are passed over.
    static MountTable parse(const QByteArray& mountinfo);

    // The mount that holds `path` (absolute, without links): of those whose point is `path` or one of
    // its folders, the deepest, and of several at one point the last mounted, which hides the others.
    // None when the table is empty.
    std::optional<Mount> holding(const QByteArray& path) const;

    // A mount point at `path` or anywhere below it; none when there is none.
    std::optional<QByteArray> pointAtOrBelow(const QByteArray& path) const;

    // Every mount point, in the order mounted.
    QList<QByteArray> points() const;

private:
    QList<Mount> m_mounts;
};

} // namespace vellumtide
