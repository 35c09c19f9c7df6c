/*
 * Matches paths against the entries git listed as ignored, and sorts out the entries whose path
 * holds a name the artifact catalog knows. The entries go into a set, so a candidate costs a few
 * lookups for its own depth instead of a walk over the list.
 */
#include "git/GitIgnoreEvaluator.h"

#include "scan/ArtifactCatalog.h"

#include <algorithm>

namespace vellumtide::GitIgnoreEvaluator {

namespace {

// Whether `relative` or a folder it lies in is one of `entries` (folders written with a trailing "/").
bool isListed(const QString& relative, const QSet<QString>& entries)
{
    // The same path is listed bare as a file and with a slash as a folder, so both spellings are
    // tried.
    if (entries.contains(relative) || entries.contains(relative + QLatin1Char('/'))) return true;
    // For "a/b/c" this looks up "a/" and then "a/b/". The slash stays on, so an entry for a file
    // "a" does not match.
    for (qsizetype slash = relative.indexOf(QLatin1Char('/')); slash > 0;
         slash = relative.indexOf(QLatin1Char('/'), slash + 1))
        if (entries.contains(relative.left(slash + 1))) return true;
    return false;
}

} // namespace

QSet<QString> ignoredCandidates(
    const QStringList& candidates, const QString& root, const QStringList& ignored)
{
    if (ignored.isEmpty()) return {};
    const QSet<QString> entries(ignored.cbegin(), ignored.cend());
    // The closing slash keeps root "/w/app" from taking in "/w/app2/x".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    QSet<QString> found;
    for (const QString& candidate : candidates)
        if (candidate.startsWith(prefix) && isListed(candidate.mid(prefix.size()), entries))
            found.insert(candidate);
    return found;
}

QStringList outsideKnownFolders(const QStringList& ignored)
{
    QStringList kept;
    std::copy_if(ignored.cbegin(), ignored.cend(), std::back_inserter(kept),
        [](const QString& entry) { return !liesInKnownFolder(entry); });
    return kept;
}

bool liesInKnownFolder(const QString& entry)
{
    const QStringList names = entry.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(
        names.begin(), names.end(), [](const QString& name) { return ArtifactCatalog::isKnown(name); });
}

} // namespace vellumtide::GitIgnoreEvaluator
