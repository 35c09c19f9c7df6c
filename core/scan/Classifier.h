#pragma once

#include "scan/CleanableItem.h"
#include "scan/DirectoryReader.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace vellumtide {

// Turns a project's candidate folders into its cleanable items.
namespace Classifier {

// `candidates`: the project's candidate folders, sorted by path. `ignoredPaths`: paths git ignores,
// compared with each candidate's path as given. `trustIgnored`: the project's group has a repository root.
// Markers and ".git" never become items; a known folder gets the catalog's kind; an unknown one that git
// ignores becomes `unknown`, its note saying what it holds; the rest are dropped. A folder of a medium-tier
// name is caution where git does not ignore it in a repository, its note saying why; what lies in a known
// folder is for ItemLook to judge. A candidate inside another item is no item of its own: it goes with that
// one. Each parent folder is listed once, and one that cannot be listed counts as empty. Items come back
// sorted by name, case-insensitively and locale-aware; equal names keep their candidates' order. Never
// fails.
QList<CleanableItem> classify(const QUuid& projectID, const QStringList& candidates,
    const QSet<QString>& ignoredPaths, bool trustIgnored, const DirectoryOpener& opener = {});

// What a folder nothing could place holds, in one line: a few of its names, folders marked with '/',
// and the first file of the user's a bounded look finds in it ("holds default/, terraform.tfstate; among
// them default/terraform.tfstate, …").
QString contentsNote(const QString& path, const DirectoryOpener& opener = {});

} // namespace Classifier

} // namespace vellumtide
