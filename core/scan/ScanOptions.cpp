#include "scan/ScanOptions.h"

#include "git/CanonicalURL.h"
#include "scan/HomeFolderNames.h"
#include "scan/ShellProfile.h"

#include <QDir>

namespace vellumtide {

ScanOptions ScanOptions::defaults()
{
    return {};
}

ScanOptions ScanOptions::forHome(const QString& home)
{
    ScanOptions options;
    for (const QString& folder : ShellProfile::references(home).toolFolders)
        options.skippedPaths.insert(QDir::cleanPath(canonicalURL(folder)));
    options.skippedNamesAtRoot = HomeFolderNames::topLevelSkippedNames();
    options.skipsHiddenAndBundlesOutsideProjects = true;
    return options;
}

size_t qHash(const ScanOptions& options, size_t seed)
{
    return qHashMulti(
        seed, options.skippedPaths, options.skippedNamesAtRoot, options.skipsHiddenAndBundlesOutsideProjects);
}

} // namespace vellumtide
