/*
 * Ties each sort mode to its raw name in one table, kSortModes, which serves the conversions both
 * ways and the list of modes; a new mode needs a row there and a larger array size.
 */
#include "cleanup/ProjectSortMode.h"

#include "base/EnumNames.h"

namespace mossgate {

namespace {
constexpr vellumtide::EnumNames<ProjectSortMode, 2> kSortModes { {
    { ProjectSortMode::size, "Size" },
    { ProjectSortMode::activity, "Activity" },
} };
} // namespace

QString toString(ProjectSortMode mode)
{
    return vellumtide::enumToString(kSortModes, mode);
}

std::optional<ProjectSortMode> projectSortModeFromString(const QString& raw)
{
    return vellumtide::enumFromString(kSortModes, raw);
}

QList<ProjectSortMode> allProjectSortModes()
{
    QList<ProjectSortMode> modes;
    for (const auto& entry : kSortModes)
        modes.append(entry.first);
    return modes;
}

} // namespace mossgate
