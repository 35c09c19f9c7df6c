#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace mossgate {

// Order of the sidebar's project list: largest reclaimable size first, or oldest activity first.
enum class ProjectSortMode { size, activity };

QString toString(ProjectSortMode mode);
// Accepts exactly the raw values "Size" and "Activity".
std::optional<ProjectSortMode> projectSortModeFromString(const QString& raw);
QList<ProjectSortMode> allProjectSortModes();

} // namespace mossgate
