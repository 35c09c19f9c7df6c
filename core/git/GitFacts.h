#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// What reading a repository tells beyond its GitDetails: the facts that decide whether anything in it exists
// only on this disk.
struct GitFacts {
    // Entries in the repository's stash.
    int stashCount = 0;
    // One line per local branch: its short name, NUL, its upstream's full name (empty when none), NUL, the
    // tracking summary (empty when in step, else "[ahead 2]", "[behind 3]", "[gone]" …). Absent when git
    // gave no listing.
    std::optional<QString> localBranches;
    // The object each tag names (an annotated tag's own object, which git peels to its commit), in git's
    // order.
    QStringList tagObjects;
    // HEAD's commit; absent before the first commit.
    std::optional<QString> headCommit;
    // The filter drivers the repository's configuration defines; every later git run switches them off.
    QStringList filterDrivers;
    // Git warned that it could not open a folder of the working tree, so it may hold work git never saw.
    bool hasUnreadableFolder = false;
    // What git ignores in the working tree, as its status lists it: paths from the repository's root, a
    // folder that matches an ignore rule ending in "/" and standing for all it holds, in git's order.
    QStringList ignored = {};
    // The repository's working tree is not the folder that was read nor one around it (core.worktree aims
    // elsewhere), so git never looked at that folder's files.
    bool workTreeElsewhere = false;

    bool operator==(const GitFacts&) const = default;
};

} // namespace vellumtide
