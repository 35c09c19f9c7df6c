#pragma once

#include "agents/AgentActivity.h"
#include "agents/AgentHistoryIndex.h"
#include "scan/Project.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace mossgate {

// The application's one model of coding-agent history: the current index of every agent's sessions
// and every editor's workspaces under the home folder, rebuilt on request away from the main thread.
class AgentsModel : public QObject {
    Q_OBJECT
public:
    // Builds an index of the records under a home folder. Runs on a worker thread.
    using IndexLoader = std::function<vellumtide::AgentHistoryIndex(const QString& home)>;

    // Builds the index from the agents' records under the home folder.
    static IndexLoader standardIndexLoader();

    explicit AgentsModel(IndexLoader loader = standardIndexLoader(), QObject* parent = nullptr);

    const vellumtide::AgentHistoryIndex& index() const { return m_index; }
    // True from the start of a reload until the newest reload's index is stored.
    bool isLoading() const { return m_isLoading; }
    qint64 generation() const { return m_generation; }

    // Rebuilds the index under the resolved home folder. Only the newest of overlapping reloads
    // stores its index, and every caller's future ends when that index is stored, so a caller that
    // awaits a reload always reads the newest index afterwards, never an older or the empty one.
    QFuture<void> reload();

    // The agents that worked in the project, one activity each, latest activity first (agents without
    // a date last; ties keep the order of allAgentKinds()). Sessions come from the project folder and
    // below, plus those started exactly in `parentFolder` when one is given: callers pass the folder
    // that holds the project, never the project folder or a folder inside it. Workspaces are those of
    // the project folder itself. Computed afresh on each call from the current index.
    QList<AgentActivity> activities(
        const vellumtide::Project& project, const std::optional<QString>& parentFolder) const;

Q_SIGNALS:
    void indexChanged();
    void isLoadingChanged();
    void generationChanged();

private:
    void store(qint64 token, const vellumtide::AgentHistoryIndex& index);

    IndexLoader m_loader;
    vellumtide::AgentHistoryIndex m_index;
    bool m_isLoading = false;
    qint64 m_generation = 0;
    std::optional<QPromise<void>> m_newestStored; // present while reloads run
    QThreadPool m_utilityPool;
};

} // namespace mossgate
