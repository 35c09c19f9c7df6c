/*
 * Groups agent sessions by working folders that no longer exist and guesses where each folder
 * went. find filters the sessions, reduces the candidates to distinct existing paths, asks
 * suggestion for a match per group and sorts the groups by their newest session. suggestion tries
 * equal names first and then near ones through editDistance, and answers only when a single
 * candidate fits.
 */
#include "organize/OrphanFinder.h"

#include "base/NormalizedPath.h"
#include "base/PathContainment.h"
#include "organize/OrganizePaths.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace vellumtide {

qsizetype OrphanedHistory::sessionCount(AgentKind agent) const
{
    return std::count_if(sessions.begin(), sessions.end(),
        [agent](const AgentSession& session) { return session.agent == agent; });
}

namespace OrphanFinder {

namespace {

using OrganizePaths::entryExists;
using OrganizePaths::hasHiddenComponent;
using OrganizePaths::lastComponent;

constexpr int fuzzyLimit = 2;
// Counted in graphemes. Two edits already turn "web" into "lab", so shorter names are matched only
// exactly.
constexpr qsizetype shortestFuzzyName = 5;

// Splits text into user-perceived characters, so a letter stored as a base and a combining accent
// counts as one character in lengths and edits.
std::vector<QString> graphemes(const QString& text)
{
    std::vector<QString> pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        pieces.push_back(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return pieces;
}

// Undated sessions count as the most distant past.
bool newer(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    // Tested first so that two undated sessions are equal, neither newer than the other, as the
    // sorts require.
    if (!a) return false;
    if (!b) return true;
    return *a > *b;
}

bool isArchived(const QString& path, const QStringList& archived)
{
    return std::any_of(archived.begin(), archived.end(),
        [&path](const QString& root) { return PathContainment::isOrLiesIn(path, root); });
}

QStringList existingCandidates(const QStringList& candidates)
{
    QStringList existing;
    // Normalising comes before removing duplicates, so two spellings of one folder collapse. Left
    // in twice, it would count as two matches and suggestion would return nothing.
    for (const QString& candidate : candidates)
        existing.append(normalizedPath(candidate));
    existing.removeDuplicates();
    existing.removeIf([](const QString& path) { return !entryExists(path); });
    return existing;
}

} // namespace

QList<OrphanedHistory> find(const QList<AgentSession>& sessions, const QStringList& candidates,
    const HomeMap& map, const QStringList& archivedPaths)
{
    const QString normalizedHome = normalizedPath(map.home());
    QStringList archived;
    for (const QString& path : archivedPaths)
        archived.append(normalizedPath(path));
    QMap<QString, QList<AgentSession>> groups;
    for (const AgentSession& session : sessions) {
        if (session.agent != AgentKind::claudeCode && session.agent != AgentKind::codex) continue;
        const QString path = normalizedPath(session.cwd);
        // The order matters: hasHiddenComponent cuts off the home prefix unchecked, so the path
        // must be known to lie below it.
        if (!PathContainment::liesIn(path, normalizedHome) || hasHiddenComponent(path, normalizedHome))
            continue;
        // A folder gone from inside a project that is still there went with the project's own changes.
        if (entryExists(path) || isArchived(path, archived) || map.enclosingProject(path)) continue;
        groups[path].append(session);
    }
    const QStringList existing = existingCandidates(candidates);
    QList<OrphanedHistory> orphans;
    // The map runs in path order, so orphans of equal dates stay in path order after the stable sort.
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        // The newest session has to come first, because the sort of the orphans below reads a
        // group's date from its front.
        QList<AgentSession> newestFirst = it.value();
        std::stable_sort(newestFirst.begin(), newestFirst.end(),
            [](const AgentSession& a, const AgentSession& b) { return newer(a.updatedAt, b.updatedAt); });
        orphans.append({ it.key(), newestFirst, suggestion(it.key(), existing) });
    }
    std::stable_sort(orphans.begin(), orphans.end(), [](const OrphanedHistory& a, const OrphanedHistory& b) {
        return newer(a.sessions.isEmpty() ? std::nullopt : a.sessions.front().updatedAt,
            b.sessions.isEmpty() ? std::nullopt : b.sessions.front().updatedAt);
    });
    return orphans;
}

std::optional<QString> suggestion(const QString& missingPath, const QStringList& candidates)
{
    const QString name = lastComponent(missingPath).toLower();
    // Equal names are gathered before near ones, so a single "notes" is suggested even when "note"
    // exists beside it.
    QStringList exact;
    for (const QString& candidate : candidates)
        if (lastComponent(candidate).toLower() == name) exact.append(candidate);
    if (exact.size() == 1) return exact.front();
    // Several equal names end the search here: the near search would find them all again at
    // distance 0.
    if (exact.size() > 1 || graphemes(name).size() < static_cast<size_t>(shortestFuzzyName))
        return std::nullopt;
    QStringList near;
    for (const QString& candidate : candidates)
        if (editDistance(name, lastComponent(candidate).toLower(), fuzzyLimit) <= fuzzyLimit)
            near.append(candidate);
    if (near.size() == 1) return near.front();
    return std::nullopt;
}

// Fills the Levenshtein table row by row, keeping only two rows. Only the length test stops early,
// so a result may exceed `limit` by more than one: "kitten" and "sitting" give 3 even with limit
// 1.
int editDistance(const QString& a, const QString& b, int limit)
{
    const std::vector<QString> first = graphemes(a);
    const std::vector<QString> second = graphemes(b);
    // The sizes are unsigned, so without the casts a shorter `a` would wrap around to a huge
    // number.
    const auto difference = static_cast<qint64>(first.size()) - static_cast<qint64>(second.size());
    // One insertion or deletion changes the length by one, so lengths 4 and 8 need at least four
    // edits; with limit 2 the answer is 3.
    if (difference > limit || -difference > limit) return limit + 1;
    std::vector<int> previous(second.size() + 1);
    // Row zero: building the first `column` characters from nothing takes that many insertions.
    for (size_t column = 0; column < previous.size(); ++column)
        previous[column] = static_cast<int>(column);
    std::vector<int> current(previous.size());
    for (size_t row = 1; row <= first.size(); ++row) {
        current[0] = static_cast<int>(row);
        for (size_t column = 1; column <= second.size(); ++column) {
            // The diagonal cell costs one more only when the two characters differ; the other two
            // choices below are an insertion and a deletion.
            const int substitution = previous[column - 1] + (first[row - 1] == second[column - 1] ? 0 : 1);
            current[column] = std::min({ substitution, current[column - 1] + 1, previous[column] + 1 });
        }
        // The finished row moves into `previous`, which is why the result is read from there. With
        // an empty `a` the loop never runs and row zero gives the length of `b`.
        std::swap(previous, current);
    }
    return previous.back();
}

} // namespace OrphanFinder

} // namespace vellumtide
