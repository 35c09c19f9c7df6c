#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// What one listing of a repository's branches and tags says, whether git listed them or they were read in
// this process.
struct GitRefListing {
    // One line per local branch, in the order of their names: its short name, its upstream's full ref name
    // and how it stands against it ("", "[ahead 1]", "[behind 2]", "[ahead 1, behind 2]" or "[gone]"),
    // separated by NUL characters, as `git for-each-ref` spells them.
    QString localBranches;
    // The object each tag names (the tag object of an annotated tag).
    QStringList tags;
    // The committer date of each branch's commit, by full ref name and by commit; nothing where it could
    // not be read.
    QHash<QString, std::optional<QDateTime>> dateByRef;
    QHash<QString, std::optional<QDateTime>> dateByCommit;
};

} // namespace vellumtide
