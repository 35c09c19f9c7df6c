/*
 * Builds the index of agent history on a thread pool and answers queries from the copy stored
 * last. reload() numbers each build and gives overlapping callers futures of one shared promise;
 * store() accepts a finished build only while its number is the newest, then ends that promise.
 * activities() reads just the stored index, so during a build it still answers from the previous
 * one. The finish handler runs in this object's thread, where reload() must be called as well, so
 * the shared members need no lock.
 */
#include "agents/AgentsModel.h"

#include "services/HomeDirectory.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <QFileInfo>

#include <algorithm>

namespace mossgate {

using vellumtide::AgentHistoryIndex;
using vellumtide::AgentKind;
using vellumtide::AgentSession;
using vellumtide::AgentWorkspace;

namespace {

// Newest first, where a missing date counts as the most distant past.
bool isNewer(const std::optional<QDateTime>& left, const std::optional<QDateTime>& right)
{
    // A missing left date is never newer, so two missing dates tie, as two equal ones do. The
    // sorts below need such a strict order.
    return left && (!right || *left > *right);
}

template <typename T> QList<T> ofAgent(const QList<T>& records, AgentKind agent)
{
    QList<T> kept;
    for (const T& record : records)
        if (record.agent == agent) kept.append(record);
    return kept;
}

AgentActivity activityOf(AgentKind agent, const QList<AgentSession>& sessions,
    const QList<AgentWorkspace>& workspaces, const QSet<QString>& parentIDs,
    const std::optional<QString>& parentFolderName)
{
    AgentActivity activity { agent, ofAgent(sessions, agent), ofAgent(workspaces, agent), {},
        parentFolderName };
    // Goes through the kept sessions only, so the set holds no ID that is absent from this
    // activity's list.
    for (const AgentSession& session : activity.sessions)
        if (parentIDs.contains(session.id)) activity.parentFolderSessionIDs.insert(session.id);
    return activity;
}

} // namespace

AgentsModel::IndexLoader AgentsModel::standardIndexLoader()
{
    return [](const QString& home) { return AgentHistoryIndex::load(vellumtide::AgentLocations(home)); };
}

AgentsModel::AgentsModel(IndexLoader loader, QObject* parent)
    : QObject(parent)
    , m_loader(std::move(loader))
{
    m_utilityPool.setThreadPriority(QThread::LowPriority);
    // Overlapping reloads build side by side, so a superseded build never holds up the newest one.
    m_utilityPool.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
}

QFuture<void> AgentsModel::reload()
{
    // The build carries its number along. If reloads 1 and 2 overlap, build 1 comes back with 1
    // while m_generation is 2 and is dropped, whichever of them ends first.
    const qint64 token = ++m_generation;
    Q_EMIT generationChanged();
    // Only the first of overlapping reloads opens the promise and reports loading; later ones join
    // it.
    if (!m_newestStored) {
        m_newestStored.emplace();
        m_newestStored->start();
        m_isLoading = true;
        Q_EMIT isLoadingChanged();
    }
    auto* build = new QFutureWatcher<vellumtide::AgentHistoryIndex>(this);
    // Connected before setFuture(), so that a build that ends at once is not missed.
    connect(build, &QFutureWatcherBase::finished, this, [this, build, token] {
        build->deleteLater();
        store(token, build->result());
    });
    build->setFuture(QtConcurrent::run(&m_utilityPool, m_loader, resolvedHomeDirectory()));
    return m_newestStored->future();
}

QList<AgentActivity> AgentsModel::activities(
    const vellumtide::Project& project, const std::optional<QString>& parentFolder) const
{
    QList<AgentSession> sessions = m_index.sessionsUnder(project.url);
    QSet<QString> parentIDs;
    std::optional<QString> parentFolderName;
    if (parentFolder) {
        const QList<AgentSession> parentSessions = m_index.sessionsAt(*parentFolder);
        for (const AgentSession& session : parentSessions)
            parentIDs.insert(session.id);
        // Nothing here removes duplicates: the two lists stay apart because the parent folder lies
        // outside the project folder.
        sessions += parentSessions;
        parentFolderName = QFileInfo(*parentFolder).fileName();
    }
    // Stable, so that among equal dates the project's own sessions stay before the parent folder's.
    std::stable_sort(
        sessions.begin(), sessions.end(), [](const AgentSession& left, const AgentSession& right) {
            return isNewer(left.updatedAt, right.updatedAt);
        });
    const QList<AgentWorkspace> workspaces = m_index.workspacesAt(project.url);

    QList<AgentActivity> activities;
    for (const AgentKind agent : vellumtide::allAgentKinds()) {
        AgentActivity activity = activityOf(agent, sessions, workspaces, parentIDs, parentFolderName);
        if (!activity.sessions.isEmpty() || !activity.workspaces.isEmpty())
            activities.append(std::move(activity));
    }
    std::stable_sort(
        activities.begin(), activities.end(), [](const AgentActivity& left, const AgentActivity& right) {
            return isNewer(left.lastActivity(), right.lastActivity());
        });
    return activities;
}

void AgentsModel::store(qint64 token, const vellumtide::AgentHistoryIndex& index)
{
    if (token != m_generation)
        return; // a newer reload runs; it stores its own index and ends every caller's wait
    m_index = index;
    Q_EMIT indexChanged();
    // Taken out and cleared before isLoadingChanged and finish(), so a reload started from either
    // opens a promise of its own instead of joining the one that is ending.
    QPromise<void> stored = std::move(*m_newestStored);
    m_newestStored.reset();
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
    stored.finish();
}

} // namespace mossgate
