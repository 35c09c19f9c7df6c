/*
 * Gathers projects with equal repository roots into one group in a single pass, using a hash from
 * root to group.
 */
#include "scan/RepoGroup.h"

#include <QHash>

namespace vellumtide {

QList<RepoGroup> RepoGroup::byRepository(const QList<Project>& projects)
{
    QList<RepoGroup> groups;
    QHash<QString, qsizetype> indexByRepository;
    for (const Project& project : projects) {
        if (!project.gitRepoURL) {
            groups.append({ std::nullopt, { project } });
            continue;
        }
        const auto known = indexByRepository.constFind(*project.gitRepoURL);
        if (known != indexByRepository.cend()) {
            groups[*known].projects.append(project);
            continue;
        }
        // The size before the append is the new group's index, which stays valid as the list
        // grows.
        indexByRepository.insert(*project.gitRepoURL, groups.size());
        groups.append({ project.gitRepoURL, { project } });
    }
    return groups;
}

} // namespace vellumtide
