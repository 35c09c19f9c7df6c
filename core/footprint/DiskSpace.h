#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vellumtide {

// The capacity of one volume, in bytes.
struct DiskSpace {
    qint64 total = 0;
    // What the platform reports as available for important use where it has such a figure, else the
    // space available to the user (not the plain free space, which counts reserved blocks).
    qint64 available = 0;
    // Blocks the file system keeps back from the user (free minus available); counted in used().
    qint64 reserved = 0;

    // total − available, never below 0.
    qint64 used() const;

    // The volume that holds `path`; none when it can't be read or reports no figure.
    static std::optional<DiskSpace> current(const QString& path);
    // True when both paths resolve (links followed) to items on the same device; false when either
    // can't be read.
    static bool sameVolume(const QString& path, const QString& other);

    bool operator==(const DiskSpace&) const = default;
};

} // namespace vellumtide
