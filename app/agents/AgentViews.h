#pragma once

#include "agents/AgentActivity.h"
#include "agents/AgentLauncher.h"
#include "cleanup/ExternalApps.h"
#include "widgets/CardBackground.h"

#include "git/GitDetails.h"
#include "scan/Project.h"

#include <QWidget>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mossgate {

class AgentsModel;
class LineLabel;
class ScanSession;
class SymbolLabel;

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

// One agent's row of the agents card: its symbol, name, session count and summary, and either the
// Continue split button (the newest session; the arrow lists the 12 newest and a new session) or, for
// an editor, a button that reopens the folder in the first installed editor that had it open.
class AgentActivityRow : public QWidget {
    Q_OBJECT
public:
    AgentActivityRow(const AgentActivity& activity, const vellumtide::Project& project,
        const AgentLauncher& launcher, QWidget* parent = nullptr);

    // The second line: the newest session's title, the parent folder it started in and the relative
    // time of the latest activity; for an editor, the editors that opened the folder and that time.
    static QString summary(const AgentActivity& activity);
    // A session's entry in the Continue menu: title, parent folder, relative time of its update.
    static QString sessionLabel(const AgentActivity& activity, const vellumtide::AgentSession& session);

private:
    QWidget* makeControl();
    QWidget* makeContinueButton();

    const AgentActivity m_activity;
    const vellumtide::Project m_project;
    const AgentLauncher& m_launcher;
};

// The pull-down menu that starts a new Claude Code or Codex session in a folder.
class NewSessionMenu : public QWidget {
    Q_OBJECT
public:
    NewSessionMenu(const QString& folder, const QString& title, const std::optional<QString>& prompt,
        const AgentLauncher& launcher, QWidget* parent = nullptr);

    QToolButton* button() const { return m_button; }

private:
    QToolButton* m_button;
};

// The card of work that exists only on this machine (uncommitted changes, unpushed commits, a missing
// or gone upstream), tinted in the warning colour: its headline, the changed files on request, and a
// menu that asks an agent to commit and push the work or opens the repository in GitHub Desktop.
class UnsyncedWorkCard : public QWidget {
    Q_OBJECT
public:
    // `apps` are the installed applications the repository may be reviewed in.
    UnsyncedWorkCard(const vellumtide::Project& project, const vellumtide::GitDetails& details,
        const AgentLauncher& launcher = AgentLauncher::system(),
        const QList<ExternalApps::Target>& apps = ExternalApps::available(), QWidget* parent = nullptr);

    const vellumtide::GitDetails& details() const { return m_details; }
    bool isExpanded() const { return m_expanded; }
    // The file toggle; none unless there are uncommitted changes to list.
    QPushButton* filesToggle() const { return m_toggle; }
    QToolButton* actionsButton() const { return m_actions; }

    // "3 uncommitted changes. Nothing was pre-selected.", "1 commit is not pushed yet.", …; empty for
    // the synced states.
    static QString headline(const vellumtide::GitStatus& status);
    // The request handed to an agent: commit and push for uncommitted changes, push otherwise.
    static QString prompt(const vellumtide::GitStatus& status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    void makeActionsMenu(const QList<ExternalApps::Target>& apps);
    void setExpanded(bool expanded);
    QWidget* makeFileList();

    const vellumtide::Project m_project;
    const vellumtide::GitDetails m_details;
    const AgentLauncher& m_launcher;
    bool m_expanded = false;
    QPushButton* m_toggle = nullptr;
    LineLabel* m_toggleLabel = nullptr;
    SymbolLabel* m_chevron = nullptr;
    QToolButton* m_actions = nullptr;
    QWidget* m_line = nullptr;
    QWidget* m_files = nullptr; // built the first time the list opens
};

} // namespace mossgate
