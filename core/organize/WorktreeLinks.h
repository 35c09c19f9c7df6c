#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// The links git keeps between a repository and its linked worktrees: each worktree's ".git" file names the
// repository's folder for it, and that folder names the worktree back, both by absolute path. A move of
// either side cuts them until git's own `git worktree repair` mends them.
namespace WorktreeLinks {

// A repository with linked worktrees, as read before a move.
struct Group {
    QString folder; // the folder that was read, as its path resolves
    QString repository; // the main working tree, or the bare repository; git repairs from there
    QStringList worktrees; // the linked worktrees whose folders exist, the read folder's included
    QString inside = {}; // where the read folder lies below the folder `within` read, else empty
    bool operator==(const Group&) const = default;

    // The repository and the worktrees other than the folder that was read.
    QStringList others() const;
};

// The group of the repository whose working tree `folder` is (its main one or a linked one); nothing
// when it has no linked worktree, is none, or can't be read.
std::optional<Group> of(const QString& folder);

// The groups of `folder` and of each repository inside it at any depth (a clone kept in a project, with
// worktrees of its own elsewhere), one per repository; past the look's bound, those it saw.
QList<Group> within(const QString& folder);

// `repair` of a group `within` read, after the folder it read moved to `to`.
std::optional<QString> repairWithin(const Group& group, const QString& to);

// Mends the links after the group's folder moved to `to`: git repairs from the repository with every
// worktree, each where it lies now, and the links are read back. Nothing when every link holds again;
// else why, in git's words where it gave some.
std::optional<QString> repair(const Group& group, const QString& to);

} // namespace WorktreeLinks

} // namespace vellumtide
