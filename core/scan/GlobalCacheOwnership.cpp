#include "scan/GlobalCacheOwnership.h"

#include "scan/ProjectDetector.h"
#include "trash/TrashTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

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

// The pattern of `own` the entry matches, as written; none when its tool does not make it. Where the
// pattern reads "name//file", the entry must also be a folder (not a link) holding a file of that name
// somewhere below.
std::optional<QString> ownPattern(const QString& folder, const QString& name, const QStringList& own)
{
    for (const QString& pattern : own) {
        const QString bare = pattern.endsWith(u'+') ? pattern.chopped(1) : pattern;
        const qsizetype inner = bare.indexOf(QLatin1String("//"));
        if (!QRegularExpression::fromWildcard(bare.left(inner), Qt::CaseSensitive).match(name).hasMatch())
            continue;
        if (inner < 0) return pattern;
        const QFileInfo entry(QDir(folder).filePath(name));
        if (entry.isSymLink() || !entry.isDir()) continue;
        QDirIterator below(entry.filePath(), { bare.mid(inner + 2) }, QDir::Files | QDir::Hidden,
            QDirIterator::Subdirectories);
        if (below.hasNext()) return pattern;
    }
    return std::nullopt;
}

// The entries of the folder its cache's tool did not make, sorted; empty when all are the cache's own.
QStringList foreignEntries(const QString& folder, const QStringList& own)
{
    QStringList foreign;
    for (const QString& name : QDir(folder).entryList(everyOwnershipEntry, QDir::Name))
        if (!ownPattern(folder, name, own)) foreign << name;
    return foreign;
}

// A project among the folder's entries or kept in one named as the tool names one ("tmp/app"), which
// emptying the folder would take along. Entries whose pattern ends in '+' are where the tool unpacks sources
// or checks out repositories of its own, so projects there are its own. This runs on the window's thread
// when caches are listed, so it reads one level below each entry (a few thousand small folders in the
// largest caches), and two below a Maven group, whose name spreads over folders ("com/acme").
std::optional<QString> buriedProject(const QString& folder, const QStringList& own)
{
    const QDir dir(folder);
    for (const QString& name :
        dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        const std::optional<QString> pattern = ownPattern(folder, name, own);
        if (pattern && pattern->endsWith(u'+')) continue;
        const int levels = pattern && pattern->contains(QLatin1String("//")) ? 2 : 1;
        if (std::optional<QString> project = ProjectDetector::projectNear(dir.filePath(name), levels))
            return project;
    }
    return std::nullopt;
}

// The names as a user reads them: "a", "a and b", "a, b and 3 more".
QString someOf(const QStringList& names)
{
    if (names.size() <= 2) return names.join(QLatin1String(" and "));
    return QStringLiteral("%1, %2 and %3 more").arg(names.at(0), names.at(1)).arg(names.size() - 2);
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
    if (const std::optional<QString> project = ProjectDetector::enclosingProject(target, home))
        return leftAlone(*project == target
                ? QStringLiteral("a project")
                : QStringLiteral("inside the project %1").arg(shown(*project, home)));
    if (const std::optional<QString> project = buriedProject(target, place.own))
        return leftAlone(QStringLiteral("which holds the project %1").arg(shown(*project, home)));
    const bool ownLayout = std::any_of(place.layout.cbegin(), place.layout.cend(),
        [&target](const QString& pattern) { return holdsLayoutEntry(target, pattern); });
    if (!ownLayout) return leftAlone(QStringLiteral("which does not hold this cache's own folders"));
    // Emptying the folder takes all it holds, so a note or a folder of the user's kept beside the cache's
    // own would go with it.
    if (const QStringList foreign = foreignEntries(target, place.own); !foreign.isEmpty())
        return leftAlone(QStringLiteral("which also holds %1, not this cache's own").arg(someOf(foreign)));
    return std::nullopt;
}

} // namespace vellumtide::GlobalCacheOwnership
