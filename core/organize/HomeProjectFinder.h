#pragma once

#include "base/WalkedMounts.h"
#include "scan/DirectoryReader.h"
#include "scan/HomeMap.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace vellumtide {

// Finds project folders scattered around the home folder: a read-only walk down to four levels that
// never follows a link, never enters a bundle, a hidden folder, a dependency folder, the desktop's own
// top-level folders, a Python installation or environment, or a folder the home's map gives to a tool or a
// feature (a tool's store, an archive copy, an app), and stops at the first project on each branch.
namespace HomeProjectFinder {

// Skipped at every depth: "node_modules", "bower_components", "Pods", "Carthage", "DerivedData",
// "__pycache__", "site-packages".
const QSet<QString>& skippedNames();

// The project folders found under the map's home (normalised paths), depth first, siblings in plain name
// order; never the home folder itself. Nothing at or below a path of `skipping` is visited. A folder that
// can't be listed adds nothing, nor does a mount point in the home that does not answer within
// `mountAnswerSeconds` (a dead network share, a stopped FUSE daemon). Never fails. `opener` opens the
// walk's folders (tests refuse some through it).
QStringList find(const HomeMap& map, const QStringList& skipping, const DirectoryOpener& opener = {},
    double mountAnswerSeconds = WalkedMounts::defaultTimeout);

struct Walked {
    QStringList projects; // as `find` gives them
    QStringList silentMounts; // the mount points in the home the walk met that did not answer, as it met them
};

// The same walk, saying which mounts it left out for not answering.
Walked walk(const HomeMap& map, const QStringList& skipping, const DirectoryOpener& opener = {},
    double mountAnswerSeconds = WalkedMounts::defaultTimeout);

} // namespace HomeProjectFinder

} // namespace vellumtide
