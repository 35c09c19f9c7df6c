/*
 * Keeps a running total of the bytes a set of folders frees, by counting each measurement in with
 * +1 and out with -1. Single-link bytes and fully covered linked files are summed apart; the
 * static queries run the same count on a temporary set.
 */
#include "scan/FreedSpace.h"

#include <algorithm>

namespace vellumtide {

void FreedSpace::set(const QString& key, const Measurement& measurement)
{
    remove(key);
    m_parts.insert(key, measurement);
    count(measurement, +1);
}

void FreedSpace::remove(const QString& key)
{
    const auto part = m_parts.constFind(key);
    if (part == m_parts.cend()) return;
    // Must come before the erase, since it reads the stored measurement to take back exactly what
    // was added.
    count(*part, -1);
    m_parts.erase(part);
}

FreedSpace::Alone FreedSpace::alone(const Measurement& measurement)
{
    FreedSpace only;
    only.count(measurement, +1);
    return only.together();
}

FreedSpace::Alone FreedSpace::together() const
{
    Alone alone { bytes() };
    for (const Shared& file : m_files) {
        if (file.paths < file.links) {
            ++alone.linkedOutside;
            continue;
        }
        ++alone.linkedInside;
        alone.mostLinksInside = std::max(alone.mostLinksInside, file.links);
    }
    return alone;
}

qint64 FreedSpace::of(const Measurement& measurement)
{
    FreedSpace only;
    only.count(measurement, +1);
    return only.bytes();
}

void FreedSpace::count(const Measurement& measurement, int sign)
{
    qint64 linkedBytes = 0;
    for (const LinkedFile& file : measurement.linked) {
        linkedBytes += file.bytes;
        const auto key = std::pair(file.device, file.inode);
        Shared& shared = m_files[key];
        // Taken out before the path count changes and added back below if still complete: with 2
        // links of 100 bytes, m_whole goes 0, 100, then 0 again once one path is removed.
        if (shared.paths > 0 && shared.paths >= shared.links) m_whole -= shared.bytes;
        shared.paths += sign;
        if (shared.paths == 0) {
            m_files.remove(key);
            continue;
        }
        // The latest measurement knows best how many links the file has now.
        if (sign > 0) shared = { qint64(file.links), file.bytes, shared.paths };
        if (shared.paths >= shared.links) m_whole += shared.bytes;
    }
    // Linked bytes were summed once per listed path, so the difference leaves the rest.
    m_unlinked += sign * (measurement.bytes - linkedBytes);
}

} // namespace vellumtide
