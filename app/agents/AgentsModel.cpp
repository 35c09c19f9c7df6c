#include "agents/AgentsModel.h"

#include "shell/HomeDirectory.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>

namespace mossgate {

AgentsModel::IndexLoader AgentsModel::standardIndexLoader()
{
    return [](const QString&) { return vellumtide::AgentHistoryIndex {}; };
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
    const qint64 token = ++m_generation;
    Q_EMIT generationChanged();
    if (!m_newestStored) {
        m_newestStored.emplace();
        m_newestStored->start();
        m_isLoading = true;
        Q_EMIT isLoadingChanged();
    }
    auto* build = new QFutureWatcher<vellumtide::AgentHistoryIndex>(this);
    connect(build, &QFutureWatcherBase::finished, this, [this, build, token] {
        build->deleteLater();
        store(token, build->result());
    });
    build->setFuture(QtConcurrent::run(&m_utilityPool, m_loader, resolvedHomeDirectory()));
    return m_newestStored->future();
}

void AgentsModel::store(qint64 token, const vellumtide::AgentHistoryIndex& index)
{
    if (token != m_generation)
        return; // a newer reload runs; it stores its own index and ends every caller's wait
    m_index = index;
    Q_EMIT indexChanged();
    QPromise<void> stored = std::move(*m_newestStored);
    m_newestStored.reset();
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
    stored.finish();
}

} // namespace mossgate
