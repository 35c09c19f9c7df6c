#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

namespace vellumtide {

// What in a repository's own configuration makes git run a program (a file-system monitor, hooks
// elsewhere, an ssh command, an editor, a pager, filters, diff drivers, credential helpers, included
// files that could hold any of them): a restore whose record cannot vouch for a repository's
// configuration never gives back one that holds such a setting, as the first `git status` would run it.
namespace RepositoryCommands {

// Whether git reads the file at `relativePath` (below a project) as a repository's configuration:
// .git/config, .git/config.worktree, and those of its worktrees and submodules, in any repository of
// the project.
bool isConfiguration(const QByteArray& relativePath);

// Whether the configuration key `key` (as git lists it: section and name in lower case, a subsection
// as written) with `value` makes git run a program.
bool runsCommand(const QString& key, const QString& value);

// The first setting of the configuration files `relativePaths` below `folder` that makes git run a
// program, in words that name it and its file; nothing when there is none. A file git cannot read is
// named too, as git would refuse it and nothing tells what it holds. Throws CancellationError when
// stopped.
std::optional<QString> firstIn(
    const QString& folder, const QList<QByteArray>& relativePaths, std::stop_token stop = {});

} // namespace RepositoryCommands

} // namespace vellumtide
