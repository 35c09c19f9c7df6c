#pragma once

#include "scan/DirectoryReader.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <climits>
#include <optional>

namespace vellumtide {

// Repositories inside a folder at any depth: a clone someone edited (a git-sourced gem under
// vendor/bundle/…/bundler/gems, a package under node_modules, an entry deep in a tool's store) holds work
// that exists nowhere else, however far down it lies.
namespace NestedRepositories {

// Enough for the largest dependency folders; past it a look fails closed.
inline constexpr int lookLimit = 2'000'000;

enum class Wanted { first, all };

// The working trees at or below `folder` that hold a ".git" (a folder, or a file as submodules and linked
// worktrees have), `folder` itself included, by name; with Wanted::first the look stops at
// the first. Links are never followed. Nothing when a folder could not be read, another disk is mounted
// inside, a repository's name could not be read as text, or more than `limit` entries were read: a look
// that did not see everything may have missed one. The folders of `holdNone` (clean paths, each known to
// hold no repository) are passed by.
std::optional<QStringList> find(const QString& folder, const DirectoryOpener& opener = {},
    Wanted wanted = Wanted::first, int limit = lookLimit, const QSet<QString>& holdNone = {});

// An unbounded look, for a test that must see everything however long it takes.
inline constexpr int noLimit = INT_MAX;

} // namespace NestedRepositories

} // namespace vellumtide
