#include "scan/ScanOptions.h"

#include "git/CanonicalURL.h"
#include "scan/HomeFolderNames.h"
#include "scan/ShellProfile.h"

#include <QDir>
#include <QFileInfo>

namespace vellumtide {

ScanOptions ScanOptions::defaults()
{
    return {};
}

ScanOptions ScanOptions::of(const QString& root, const HomeMap& map)
{
    ScanOptions options;
    const QString home = QDir::cleanPath(canonicalURL(map.home()));
    for (QString folder = home; !folder.isEmpty(); folder = QFileInfo(folder).path()) {
        options.neverProjects.insert(folder);
        if (folder == QLatin1String("/")) break;
    }
    // A user folder kept in git or holding a package.json for a tool of its own is still the user's.
    for (const QString& kept : map.keptFolders(HomeMap::Kind::userFolder))
        options.usersFolders.insert(QDir::cleanPath(canonicalURL(kept)));
    options.neverProjects.unite(options.usersFolders);
    for (const QString& kept : map.keptFolders(HomeMap::Kind::projectsFolder))
        options.neverProjects.insert(QDir::cleanPath(canonicalURL(kept)));
    for (const QString& store : map.neverProjects())
        options.skippedPaths.insert(QDir::cleanPath(canonicalURL(store)));
    // A root inside a tool's store, an environment, an archive copy or an app holds nothing of a project's:
    // the folders there are what their owner made.
    switch (map.whose(root).kind) {
    case HomeMap::Kind::toolStore:
    case HomeMap::Kind::environment:
    case HomeMap::Kind::archiveCopy:
    case HomeMap::Kind::app:
        options.skippedPaths.insert(QDir::cleanPath(canonicalURL(root)));
        break;
    default:
        break;
    }
    options.homeLinks = HomeLinks::find(map);
    if (QDir::cleanPath(canonicalURL(root)) != home) return options;
    for (const QString& folder : ShellProfile::references(map.home()).toolFolders)
        options.skippedPaths.insert(QDir::cleanPath(canonicalURL(folder)));
    options.skippedNamesAtRoot = HomeFolderNames::topLevelSkippedNames();
    options.skipsHiddenAndBundlesOutsideProjects = true;
    return options;
}

size_t qHash(const ScanOptions& options, size_t seed)
{
    return qHashMulti(seed, options.skippedPaths, options.neverProjects, options.usersFolders,
        options.skippedNamesAtRoot, options.skipsHiddenAndBundlesOutsideProjects, options.mountAnswerSeconds);
}

} // namespace vellumtide
