#pragma once

#include "scan/CleanableItem.h"
#include "scan/DirectoryReader.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace vellumtide {

// Turns a project's candidate folders into its cleanable items.
namespace Classifier {

// `candidates`: the project's candidate folders, sorted by path. `ignoredPaths`: paths git ignores,
// compared with each candidate's path as given. `trustIgnored`: the project's group has a
// repository root, so a medium-tier folder that git ignores counts as safe.
// Markers and ".git" never become items; a known folder gets the catalog's kind; an unknown one
// that git ignores becomes `unknown`; the rest are dropped. A medium-tier folder that would be safe but may
// hold trained model weights (ModelWeights) is only caution, marked `mayHoldModelWeights`. Each parent folder
// is listed once, and one that cannot be listed counts as empty. Items come back sorted by name,
// case-insensitively and locale-aware; equal names keep their candidates' order. Never fails.
QList<CleanableItem> classify(const QUuid& projectID, const QStringList& candidates,
    const QSet<QString>& ignoredPaths, bool trustIgnored, const DirectoryOpener& opener = {});

} // namespace Classifier

} // namespace vellumtide
