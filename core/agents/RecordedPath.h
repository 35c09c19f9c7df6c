#pragma once

#include <QString>

#include <optional>

namespace vellumtide {

// A folder path as another program recorded it. An empty or relative one names no folder: normalised, it
// would turn into the current folder of this process and claim history that is not its own.
inline std::optional<QString> recordedFolder(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    return path;
}

} // namespace vellumtide
