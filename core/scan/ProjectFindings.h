#pragma once

#include "git/GitDetails.h"
#include "scan/CleanableItem.h"
#include "scan/Project.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// What the first phase of a scan learned about one project, for the second phase to report.
struct ProjectFindings {
    Project project;
    // The state of the project's repository; every project of a repository holds the same.
    GitDetails details;
    // Sorted by name.
    QList<CleanableItem> items;
    // `git stash list` output of the repository root; absent unless it ran and exited 0 (it runs only
    // for a fully synced repository with a project at its root).
    std::optional<QString> stashList;
    // The repository's local branches, one line each: name NUL upstream NUL tracking summary; absent
    // unless the listing ran and exited 0 (under the same condition as `stashList`).
    std::optional<QString> localBranches;

    bool operator==(const ProjectFindings&) const = default;
};

} // namespace vellumtide
