#pragma once

#include "agents/AgentLauncher.h"
#include "cleanup/ExternalApps.h"

#include "git/GitDetails.h"
#include "scan/Project.h"

#include <QWidget>

class QPushButton;
class QToolButton;

namespace mossgate {

class LineLabel;
class SymbolLabel;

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
