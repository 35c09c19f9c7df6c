#pragma once

#include "git/GitDetails.h"
#include "git/GitFacts.h"
#include "scan/CleanableItem.h"
#include "scan/look/ItemLook.h"
#include "scan/Project.h"

#include <QHash>
#include <QList>
#include <QSet>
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
    // The rest of what git told of the repository (stashes, branches, tags, filter drivers); absent for a
    // project in no repository and when git could not read the repository.
    std::optional<GitFacts> facts;
    // What the look through each item (ItemLook) found, by the item's path: what holds it back, nothing where
    // nothing does. Empty until its items were measured, which the look rides on.
    QHash<QString, std::optional<ItemLook::Finding>> looked = {};
    // The items, by path, whose look went through every folder and found no repository.
    QSet<QString> withoutRepositories = {};

    bool operator==(const ProjectFindings&) const = default;
};

} // namespace vellumtide
