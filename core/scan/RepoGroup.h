#pragma once

#include "scan/Project.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// The projects of one git repository, inspected together so that git runs once per repository.
struct RepoGroup {
    // The repository root the projects share; absent for a project in no repository, which then
    // forms a group of its own.
    std::optional<QString> repoURL;
    // In walk order.
    QList<Project> projects;

    bool operator==(const RepoGroup&) const = default;

    // Groups `projects` by their repository root (compared as given). The groups come in the order of
    // their first project and each keeps the walk's order; projects without a repository each get
    // their own group, even when they share a folder.
    static QList<RepoGroup> byRepository(const QList<Project>& projects);
};

} // namespace vellumtide
