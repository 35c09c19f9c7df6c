/*
 * Compares a project's folder with its repository's as cleaned text, and hashes projects.
 */
#include "scan/Project.h"

#include <QDir>

namespace vellumtide {

namespace {
QString standardized(const QString& path)
{
    QString clean = QDir::cleanPath(path);
    return clean;
}
} // namespace

bool Project::isRepositoryRoot() const
{
    if (!gitRepoURL) return false;
    return standardized(*gitRepoURL) == standardized(url);
}

size_t qHash(const Project& project, size_t seed)
{
    // The identity is left out: equal projects still hash alike, and those differing only there
    // merely collide.
    return qHashMulti(seed, project.id, project.name, project.url, project.markers,
        project.gitRepoURL.value_or(QString()), project.parentProjectID.value_or(QUuid()));
}

} // namespace vellumtide
