#pragma once

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

#include "base/WalkedMounts.h"
#include "scan/HomeLinks.h"
#include "scan/HomeMap.h"

namespace vellumtide {

// What a walk leaves out.
struct ScanOptions {
    // Canonical paths of folders that are neither recorded nor entered, wherever they lie; the root among
    // them leaves the walk with nothing.
    QSet<QString> skippedPaths;
    // Canonical paths of folders that are never recorded as a project whatever markers they hold, nor taken
    // for an environment (the home folder and the folders above it, the user folders, the projects folder);
    // what lies in them is still walked.
    QSet<QString> neverProjects;
    // Canonical paths of the user folders (Documents, Downloads, …): outside a project, what lies in them is
    // the user's, so no folder there is recorded for holding a catalog folder alone.
    QSet<QString> usersFolders;
    // Folder names left out when they lie directly in the scan root, outside any project.
    QSet<QString> skippedNamesAtRoot;
    // Outside any project, also leave out hidden folders, ".localized" folders and packages.
    bool skipsHiddenAndBundlesOutsideProjects = false;
    // The links by which the home's configuration reaches into its folders: an item they lead into names
    // them and is never pre-selected.
    QList<HomeLinks::Link> homeLinks = {};
    // Seconds a mount point below the root may take to answer before the walk leaves it out.
    double mountAnswerSeconds = WalkedMounts::defaultTimeout;

    bool operator==(const ScanOptions&) const = default;

    // Leaves nothing out.
    static ScanOptions defaults();

    // The options of a scan of `root` in the home `map`: the home and the folders above it, the user folders
    // and the projects folder are never a project, and the tool stores, archive copies and apps the map knows
    // are never entered; a root that lies in one of them, or in an environment, is not walked at all. The
    // home's links are read (`HomeLinks::find`). A scan of the home itself also leaves out
    // the tool folders that the shell start-up files refer to, the desktop's own top-level folders, and
    // hidden folders and packages outside projects.
    static ScanOptions of(const QString& root, const HomeMap& map);
};

size_t qHash(const ScanOptions& options, size_t seed = 0);

} // namespace vellumtide
