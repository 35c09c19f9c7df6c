#pragma once

#include "git/GitDetails.h"
#include "scan/Project.h"

#include "widgets/CardBackground.h"

#include <QWidget>

namespace mossgate {

class AgentsModel;
class LineLabel;
class ScanSession;

// The project page's "Agent history" card: the coding-agent sessions found for the project's folder.
// This version shows the header and the card's empty state while the agents' history is read and
// afterwards; the session rows and the new-session menu come with the agent-history pages.
class AgentsCard : public CardBackground {
    Q_OBJECT
public:
    AgentsCard(AgentsModel& agents, ScanSession& session, const vellumtide::Project& project,
        QWidget* parent = nullptr);

    const vellumtide::Project& project() const { return m_project; }
    // "Reading agent history…" while the index loads, else the empty-state text.
    QString statusText() const;

private:
    void showLoading();

    AgentsModel& m_agents;
    ScanSession& m_session; // asked for the project's parent folder once sessions are listed
    const vellumtide::Project m_project;
    QWidget* m_spinner;
    LineLabel* m_status;
};

// The card of work that exists only on this machine (uncommitted changes, unpushed commits, a
// missing or gone upstream), tinted in the warning colour, with its headline. The list of changed
// files and the card's actions come with the agent-history pages.
class UnsyncedWorkCard : public QWidget {
    Q_OBJECT
public:
    UnsyncedWorkCard(
        const vellumtide::Project& project, const vellumtide::GitDetails& details, QWidget* parent = nullptr);

    const vellumtide::GitDetails& details() const { return m_details; }

    // "3 uncommitted changes. Nothing was pre-selected.", "1 commit is not pushed yet.", …; empty for
    // the synced states.
    static QString headline(const vellumtide::GitStatus& status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const vellumtide::Project m_project;
    const vellumtide::GitDetails m_details;
};

} // namespace mossgate
