#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace vellumtide::GitIgnoreEvaluator {

// Of `candidates` (paths in the working tree whose root is `root`), those that git ignores, each written
// exactly as given, so callers compare them with their own paths. `ignored` is what the status run lists
// (GitFacts::ignored): a candidate is ignored when an entry names it or a folder it lies in. A folder that
// no rule names is not ignored, even when every file in it is.
QSet<QString> ignoredCandidates(
    const QStringList& candidates, const QString& root, const QStringList& ignored);

// The entries of `ignored`, in their order, minus every entry that is, or lies in, a folder whose name the
// artifact catalog knows (built-in or user rule, any tier).
QStringList outsideKnownFolders(const QStringList& ignored);

// Whether a name on the relative path `entry` is one the artifact catalog knows.
bool liesInKnownFolder(const QString& entry);

} // namespace vellumtide::GitIgnoreEvaluator
