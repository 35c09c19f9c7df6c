#pragma once

#include <QString>

namespace vellumtide {

// The folder that holds a working tree's repository, which all its worktrees share: "<tree>/.git" for a
// main working tree; for a linked worktree, the folder its ".git" file names, up its "commondir". Two
// working trees with the same one are one repository, however many folders show it. A few small reads,
// no git run.
namespace SharedGitFolder {

struct Found {
    QString folder; // resolved; empty when `workTree` holds no ".git" that leads to one
    bool linkedWorktree = false; // `workTree` is a linked worktree of the repository, not its main one
    bool operator==(const Found&) const = default;
};

Found of(const QString& workTree);

} // namespace SharedGitFolder

} // namespace vellumtide
