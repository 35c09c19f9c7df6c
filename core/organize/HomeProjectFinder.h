#pragma once

#include "scan/DirectoryReader.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace vellumtide {

// Finds project folders scattered around the home folder: a read-only walk down to four levels that
// never follows a link, never enters a bundle, a hidden folder, a dependency folder or the desktop's own
// top-level folders, and stops at the first project on each branch.
namespace HomeProjectFinder {

// Skipped at every depth: "node_modules", "bower_components", "Pods", "Carthage", "DerivedData",
// "__pycache__", "site-packages".
const QSet<QString>& skippedNames();

// The project folders found under `home` (normalised paths), depth first, siblings in plain name order;
// never the home folder itself. Nothing at or below a path of `skipping` is visited. A folder that can't
// be listed adds nothing. Never fails. `opener` opens the walk's folders (tests refuse some through it).
QStringList find(const QString& home, const QStringList& skipping, const DirectoryOpener& opener = {});

} // namespace HomeProjectFinder

} // namespace vellumtide
