#pragma once

#include "agents/AgentActivity.h"
#include "agents/AgentLauncher.h"

#include "scan/Project.h"

#include <QWidget>

namespace mossgate {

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

} // namespace mossgate
