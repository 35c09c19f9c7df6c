/*
 * Answers which agent sessions and editor workspaces belong to a folder, from lists that load()
 * fills once. The queries bring both the asked folder and each recorded one into the same
 * comparable form, then scan the whole list. Session queries also pass through one shared filter
 * and sort, while workspaces keep their index order. Results carry the paths as recorded, since
 * the comparable form serves only for matching.
 */
#include "agents/AgentHistoryIndex.h"

#include "base/NormalizedPath.h"
#include "base/PathContainment.h"

#include <algorithm>

namespace vellumtide {

namespace {

// The form queries compare: two spellings of one name (composed or decomposed accents) are one folder.
QString comparable(const QString& path)
{
    return normalizedPath(path).normalized(QString::NormalizationForm_C);
}

// `matches` receives the folder in comparable() form, so what it compares with must have been
// through comparable() as well.
template <typename Matches>
QList<AgentSession> newestFirst(const QList<AgentSession>& sessions, const Matches& matches)
{
    QList<AgentSession> found;
    for (const AgentSession& session : sessions)
        if (matches(comparable(session.cwd))) found.append(session);
    // An undated session counts as the earliest possible date.
    std::stable_sort(found.begin(), found.end(), [](const AgentSession& a, const AgentSession& b) {
        // Of two undated sessions neither comes first, which keeps the ordering valid and leaves
        // them in index order.
        return a.updatedAt.has_value() && (!b.updatedAt || *a.updatedAt > *b.updatedAt);
    });
    return found;
}

} // namespace

const AgentHistoryIndex& AgentHistoryIndex::empty()
{
    static const AgentHistoryIndex index;
    return index;
}

QString AgentHistoryIndex::normalize(const QString& path)
{
    return normalizedPath(path);
}

QList<AgentSession> AgentHistoryIndex::sessionsUnder(const QString& folder) const
{
    const QString root = comparable(folder);
    return newestFirst(
        sessions, [&root](const QString& cwd) { return PathContainment::isOrLiesIn(cwd, root); });
}

QList<AgentSession> AgentHistoryIndex::sessionsAt(const QString& folder) const
{
    const QString target = comparable(folder);
    return newestFirst(sessions, [&target](const QString& cwd) { return cwd == target; });
}

QList<AgentWorkspace> AgentHistoryIndex::workspacesAt(const QString& folder) const
{
    const QString target = comparable(folder);
    QList<AgentWorkspace> found;
    for (const AgentWorkspace& workspace : workspaces)
        if (comparable(workspace.folder) == target) found.append(workspace);
    return found;
}

QSet<QString> AgentHistoryIndex::normalizedPaths() const
{
    // One entry per folder however its name is composed; the first spelling met is the one kept.
    QHash<QString, QString> byComparable;
    // Does comparable()'s two steps apart, because the composed form is only the key and the path
    // before composing is what callers get.
    const auto add = [&byComparable](const QString& recorded) {
        const QString path = normalizedPath(recorded);
        const QString key = path.normalized(QString::NormalizationForm_C);
        if (!byComparable.contains(key)) byComparable.insert(key, path);
    };
    for (const AgentSession& session : sessions)
        add(session.cwd);
    for (const AgentWorkspace& workspace : workspaces)
        add(workspace.folder);
    QSet<QString> paths;
    for (const QString& path : std::as_const(byComparable))
        paths.insert(path);
    return paths;
}

AgentHistoryIndex AgentHistoryIndex::load(const AgentLocations& locations)
{
    AgentHistoryIndex index;
    // The order matters to the queries: their sort is stable, so a Claude Code session precedes a
    // Codex one of the same date.
    index.sessions = claudeSessions(locations);
    index.sessions += codexSessions(locations.codexHome);
    for (const EditorStorage& storage : locations.editorStorages)
        index.workspaces += workspacesIn(storage);
    return index;
}

} // namespace vellumtide
