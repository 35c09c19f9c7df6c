/*
 * Walks the home folder downwards and collects the folders that count as projects. One Walk value
 * carries the whole run: visit lists a folder, judges it, then calls itself on each child that
 * passes isSkipped and whose mount answers. The results and the silent mounts build up in that
 * value, so walk reads them only after the first visit has returned.
 */
#include "organize/HomeProjectFinder.h"

#include "base/NormalizedPath.h"
#include "organize/OrganizeCandidates.h"
#include "scan/BundleExtension.h"
#include "scan/DirectoryReader.h"
#include "scan/HomeFolderNames.h"

#include <algorithm>

namespace vellumtide::HomeProjectFinder {

namespace {

// The home is depth 0, so ~/a/b/c/d is at depth 4: it is still listed and tested, but its children
// are not visited.
constexpr int deepestTested = 4;

struct Walk {
    const HomeMap& map;
    QSet<QString> skipping;
    DirectoryOpener opener;
    WalkedMounts mounts;
    QStringList found;

    void visit(const QString& folder, int depth)
    {
        DirectoryReader reader = DirectoryReader::open(folder, opener);
        const std::vector<DirectoryEntry> entries = reader.entries();
        // A listing that broke off partway is dropped whole, because missing names could hide an
        // environment or a project marker.
        if (!reader.isOpen() || reader.listingError() != 0) return;
        QList<std::pair<QString, DirectoryEntry::Type>> children;
        QSet<QString> names;
        for (const DirectoryEntry& entry : entries) {
            const auto name = entry.name();
            if (!name) continue;
            names.insert(*name);
            children.append({ *name, entry.type });
        }
        // An environment is never a project, nor is anything inside it.
        if (HomeMap::isEnvironment(QStringList(names.cbegin(), names.cend()))) return;
        if (depth > 0) {
            if (OrganizeCandidates::isProject(map, folder, names)) {
                found.append(folder);
                return;
            }
            if (depth >= deepestTested) return;
        }
        std::sort(children.begin(), children.end());
        for (const auto& [name, type] : children) {
            const QString child = folder + u'/' + name;
            // The mount is asked last, so no wait is spent on a skipped child, and before visit
            // opens the child.
            if (isSkipped(name, depth, child, type) || !mounts.answers(child)) continue;
            visit(child, depth + 1);
        }
    }

    bool isSkipped(const QString& name, int depth, const QString& child, DirectoryEntry::Type type) const
    {
        if (name.startsWith(u'.') || skippedNames().contains(name)
            || name.endsWith(QLatin1String(".localized")))
            return true;
        if (depth == 0 && HomeFolderNames::topLevelSkippedNames().contains(name)) return true;
        // An exact match is enough: whatever lies below a refused child is reached only through
        // it. Both sides must therefore have the same normalised form.
        if (skipping.contains(child)) return true;
        // The listing's own type, taken without following links: a link is never a folder here.
        if (type != DirectoryEntry::Type::directory) return true;
        return name.contains(u'.') && BundleExtension::isPackage(name);
    }
};

} // namespace

const QSet<QString>& skippedNames()
{
    static const QSet<QString> names { QStringLiteral("node_modules"), QStringLiteral("bower_components"),
        QStringLiteral("Pods"), QStringLiteral("Carthage"), QStringLiteral("DerivedData"),
        QStringLiteral("__pycache__"), QStringLiteral("site-packages") };
    return names;
}

QStringList find(
    const HomeMap& map, const QStringList& skipping, const DirectoryOpener& opener, double mountAnswerSeconds)
{
    return walk(map, skipping, opener, mountAnswerSeconds).projects;
}

Walked walk(
    const HomeMap& map, const QStringList& skipping, const DirectoryOpener& opener, double mountAnswerSeconds)
{
    const QString home = normalizedPath(map.home());
    Walk walk { map, {}, opener, WalkedMounts(home, mountAnswerSeconds), {} };
    // The caller's paths and the map's own refusals end up in one set, so isSkipped needs a single
    // lookup.
    for (const QString& path : skipping + map.neverProjects())
        walk.skipping.insert(normalizedPath(path));
    walk.visit(home, 0);
    return { walk.found, walk.mounts.silent() };
}

} // namespace vellumtide::HomeProjectFinder
