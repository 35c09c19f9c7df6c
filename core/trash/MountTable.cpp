/*
 * Turns the kernel's mountinfo text into a list of ids and mount points, kept in the order of its
 * lines, and answers path questions from that list alone. Lines and fields are split before any
 * escape is decoded, so an escaped space or newline in a mount point can't shift the fields. The
 * lookups only compare bytes, so a table is a snapshot that doesn't see later mounts.
 */
#include "trash/MountTable.h"

#include <QFile>

namespace vellumtide {

namespace {
bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// The kernel writes a space, tab, newline or backslash in a path as '\' and three octal digits.
QByteArray unescaped(const QByteArray& field)
{
    QByteArray path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three octal digits
        // after it is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1])
            && isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            path.append(static_cast<char>(
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            path.append(field[i]);
        }
    }
    return path;
}

// True when `path` is `folder` or lies below it.
bool isAtOrBelow(const QByteArray& path, const QByteArray& folder)
{
    if (!path.startsWith(folder)) return false;
    // The byte after the prefix must be a slash, so "/mnt/ab" is not below "/mnt/a"; a folder that
    // ends in one, as "/" does, needs no second.
    return path.size() == folder.size() || folder.endsWith('/') || path[folder.size()] == '/';
}
} // namespace

MountTable MountTable::read()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parse(file.readAll());
}

MountTable MountTable::parse(const QByteArray& mountinfo)
{
    MountTable table;
    for (const QByteArray& line : mountinfo.split('\n')) {
        // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": the id, then the point fifth.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5 || !fields[4].startsWith('/')) continue;
        bool isNumber = false;
        const int id = fields[0].toInt(&isNumber);
        if (isNumber) table.m_mounts.append({ id, unescaped(fields[4]) });
    }
    return table;
}

std::optional<MountTable::Mount> MountTable::holding(const QByteArray& path) const
{
    std::optional<Mount> deepest;
    // Two matching points of equal length are the same path, so `>=` lets the later line win; `>`
    // would return the hidden mount.
    for (const Mount& mount : m_mounts)
        if (isAtOrBelow(path, mount.point) && (!deepest || mount.point.size() >= deepest->point.size()))
            deepest = mount;
    return deepest;
}

std::optional<QByteArray> MountTable::pointAtOrBelow(const QByteArray& path) const
{
    for (const Mount& mount : m_mounts)
        if (isAtOrBelow(mount.point, path)) return mount.point;
    return std::nullopt;
}

QList<QByteArray> MountTable::points() const
{
    QList<QByteArray> points;
    for (const Mount& mount : m_mounts)
        points.append(mount.point);
    return points;
}

} // namespace vellumtide
