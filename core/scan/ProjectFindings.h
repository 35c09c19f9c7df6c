#pragma once

#include "git/GitDetails.h"
#include "git/GitFacts.h"
#include "scan/CleanableItem.h"
#include "scan/Project.h"

#include <QList>

#include <optional>

namespace vellumtide {

// What the first phase of a scan learned about one project, for the second phase to report.
struct ProjectFindings {
    Project project;
    // The state of the project's repository; every project of a repository holds the same.
    GitDetails details;
    // Sorted by name.
    QList<CleanableItem> items;
    // The rest of what git told of the repository (stashes, branches, tags, filter drivers); absent for a
    // project in no repository and when git could not read the repository.
    std::optional<GitFacts> facts;

    bool operator==(const ProjectFindings&) const = default;
};

} // namespace vellumtide
