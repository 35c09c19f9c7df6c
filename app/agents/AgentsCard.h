#pragma once

#include "agents/AgentActivity.h"
#include "agents/AgentLauncher.h"
#include "widgets/CardBackground.h"

#include "scan/Project.h"

class QVBoxLayout;

namespace mossgate {

class AgentsModel;
class LineLabel;
class ScanSession;

// The project page's "Agent history" card: one row per coding agent or editor that worked in the
// project folder, latest first, each able to continue the agent's sessions or reopen the editor, and a
// "New Session" menu. It follows the agents model and the session's parent-folder rule; every action
// goes to the launcher, which reports nothing, so the card has no error state.
class AgentsCard : public CardBackground {
    Q_OBJECT
public:
    AgentsCard(AgentsModel& agents, ScanSession& session, const vellumtide::Project& project,
        const AgentLauncher& launcher = AgentLauncher::system(), QWidget* parent = nullptr);

    const vellumtide::Project& project() const { return m_project; }
    // "Reading agent history…" or the empty-state text while no agent is listed, else empty.
    QString statusText() const;
    // The activities the rows show, in their order.
    const QList<AgentActivity>& shownActivities() const { return m_shown; }

private:
    void refresh();
    void showActivities(const QList<AgentActivity>& activities);

    AgentsModel& m_agents;
    ScanSession& m_session;
    const vellumtide::Project m_project;
    const AgentLauncher& m_launcher;
    QWidget* m_spinner;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    LineLabel* m_status = nullptr;
    QList<AgentActivity> m_shown;
};

} // namespace mossgate
