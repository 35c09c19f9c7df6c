#include "scan/GlobalCacheOwnership.h"

#include "scan/ProjectDetector.h"
#include "trash/TrashTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace vellumtide::GlobalCacheOwnership {

namespace {

constexpr QDir::Filters everyOwnershipEntry
    = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::CaseSensitive;

bool isInsideFolder(const QString& path, const QString& folder)
{
    return !path.isEmpty() && !folder.isEmpty()
        && path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

QSet<QString> namesInFolder(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(everyOwnershipEntry);
    return QSet<QString>(names.cbegin(), names.cend());
}

// Links are not followed: a project reached through a link inside the folder is not the folder's.
bool isProjectFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return !info.isSymLink() && info.isDir() && ProjectDetector::holdsMarker(namesInFolder(folder));
}

// The project the folder is, or the nearest one above it below the home; none when it is no project's.
std::optional<QString> enclosingProject(const QString& folder, const QString& home)
{
    for (QString path = folder; isInsideFolder(path, home); path = QFileInfo(path).path())
        if (isProjectFolder(path)) return path;
    return std::nullopt;
}

std::optional<QString> projectWithin(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        if (isProjectFolder(dir.filePath(name))) return dir.filePath(name);
    return std::nullopt;
}

bool holdsLayoutEntry(const QString& folder, const QString& pattern)
{
    const qsizetype slash = pattern.indexOf(u'/');
    const QDir dir(folder);
    const QStringList matches = dir.entryList({ pattern.left(slash) }, everyOwnershipEntry);
    if (slash < 0) return !matches.isEmpty();
    return std::any_of(matches.cbegin(), matches.cend(), [&](const QString& name) {
        const QFileInfo inner(dir.filePath(name));
        return !inner.isSymLink() && inner.isDir()
            && holdsLayoutEntry(inner.filePath(), pattern.mid(slash + 1));
    });
}

} // namespace

QString shown(const QString& path, const QString& home)
{
    if (path == home) return QStringLiteral("~");
    return isInsideFolder(path, home)
        ? QStringLiteral("~/") + path.mid(home.size() + (home.endsWith(u'/') ? 0 : 1))
        : path;
}

QString outsideHome(const QString& location)
{
    return QStringLiteral("Left alone: this cache lies in %1, outside your home folder. Clear it there.")
        .arg(location);
}

std::optional<QString> whyNotOwn(const Place& place, const QString& home, const QStringList& projectsFolders)
{
    const QString target = place.target;
    const QString where = shown(target, home);
    const auto leftAlone = [&where](const QString& why) {
        return QStringLiteral("Left alone: it leads to %1, %2.").arg(where, why);
    };
    if (target.isEmpty()) return TrashTexts::gone();
    if (target == home || isInsideFolder(home, target))
        return leftAlone(QStringLiteral("which holds your home folder"));
    if (place.link.isEmpty() || isInsideFolder(place.link, target))
        return leftAlone(QStringLiteral("which holds the cache's own link"));
    if (!isInsideFolder(target, home)) return outsideHome(target);
    for (const QString& projectsFolder : projectsFolders)
        if (target == projectsFolder || isInsideFolder(projectsFolder, target))
            return leftAlone(target == projectsFolder ? QStringLiteral("your projects folder")
                                                      : QStringLiteral("which holds your projects folder"));
    const QString relative = target.mid(home.size() + 1);
    if (!relative.contains(u'/') && !relative.startsWith(u'.'))
        return leftAlone(QStringLiteral("a folder of your own"));
    if (const std::optional<QString> project = enclosingProject(target, home))
        return leftAlone(*project == target
                ? QStringLiteral("a project")
                : QStringLiteral("inside the project %1").arg(shown(*project, home)));
    if (const std::optional<QString> project = projectWithin(target))
        return leftAlone(QStringLiteral("which holds the project %1").arg(shown(*project, home)));
    const bool ownLayout = std::any_of(place.layout.cbegin(), place.layout.cend(),
        [&target](const QString& pattern) { return holdsLayoutEntry(target, pattern); });
    if (!ownLayout) return leftAlone(QStringLiteral("which does not hold this cache's own folders"));
    return std::nullopt;
}

} // namespace vellumtide::GlobalCacheOwnership
