#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QString>

namespace vellumtide {

// What a walk leaves out.
struct ScanOptions {
    // Canonical paths of folders that are neither recorded nor entered, wherever they lie.
    QSet<QString> skippedPaths;
    // Folder names left out when they lie directly in the scan root, outside any project.
    QSet<QString> skippedNamesAtRoot;
    // Outside any project, also leave out hidden folders, ".localized" folders and packages.
    bool skipsHiddenAndBundlesOutsideProjects = false;

    bool operator==(const ScanOptions&) const = default;

    // Leaves nothing out: the options of every scan that is not of the home folder.
    static ScanOptions defaults();

    // The options of a scan of `home`: the tool folders that the shell start-up files refer to,
    // the desktop's own top-level folders, and hidden folders and packages outside projects.
    static ScanOptions forHome(const QString& home);
};

size_t qHash(const ScanOptions& options, size_t seed = 0);

} // namespace vellumtide
