#include "scan/ScanOptions.h"

#include "base/LinkFollower.h"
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
    // Taken as a scan starts: a folder of the map reached through links onto a drive that does not answer
    // must not hold it.
    LinkFollower links(options.mountAnswerSeconds);
    const auto canonical
        = [&links](const QString& path) { return QDir::cleanPath(canonicalURL(path, links)); };
    const QString home = canonical(map.home());
    for (QString folder = home; !folder.isEmpty(); folder = QFileInfo(folder).path()) {
        options.neverProjects.insert(folder);
        if (folder == QLatin1String("/")) break;
    }
    // A user folder kept in git or holding a package.json for a tool of its own is still the user's.
    for (const QString& kept : map.keptFolders(HomeMap::Kind::userFolder))
        options.usersFolders.insert(canonical(kept));
    options.neverProjects.unite(options.usersFolders);
    for (const QString& kept : map.keptFolders(HomeMap::Kind::projectsFolder))
        options.neverProjects.insert(canonical(kept));
    for (const QString& store : map.neverProjects())
        options.skippedPaths.insert(canonical(store));
    // A root inside a tool's store, an environment, an archive copy or an app holds nothing of a project's:
    // the folders there are what their owner made.
    switch (map.whose(root).kind) {
    case HomeMap::Kind::toolStore:
    case HomeMap::Kind::environment:
    case HomeMap::Kind::archiveCopy:
    case HomeMap::Kind::app:
        options.skippedPaths.insert(canonical(root));
        break;
    default:
        break;
    }
    options.homeLinks = HomeLinks::find(map);
    if (canonical(root) != home) return options;
    for (const QString& folder : ShellProfile::references(map.home()).toolFolders)
        options.skippedPaths.insert(canonical(folder));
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
