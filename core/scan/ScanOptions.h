#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QString>

#include "scan/HomeMap.h"

namespace vellumtide {

// What a walk leaves out.
struct ScanOptions {
    // Canonical paths of folders that are neither recorded nor entered, wherever they lie; the root among
    // them leaves the walk with nothing.
    QSet<QString> skippedPaths;
    // Canonical paths of folders that are never recorded as a project whatever markers they hold (the home
    // folder and the folders above it); what lies in them is still walked.
    QSet<QString> neverProjects;
    // Folder names left out when they lie directly in the scan root, outside any project.
    QSet<QString> skippedNamesAtRoot;
    // Outside any project, also leave out hidden folders, ".localized" folders and packages.
    bool skipsHiddenAndBundlesOutsideProjects = false;

    bool operator==(const ScanOptions&) const = default;

    // Leaves nothing out.
    static ScanOptions defaults();

    // The options of a scan of `root` in the home `map`: the home and the folders above it are never a
    // project, and the tool stores, archive copies and apps the map knows are never entered; a root that lies
    // in one of them, or in an environment, is not walked at all. A scan of the home itself also leaves out
    // the tool folders that the shell start-up files refer to, the desktop's own top-level folders, and
    // hidden folders and packages outside projects.
    static ScanOptions of(const QString& root, const HomeMap& map);
};

size_t qHash(const ScanOptions& options, size_t seed = 0);

} // namespace vellumtide
