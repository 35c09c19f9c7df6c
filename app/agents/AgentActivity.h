#pragma once

#include "agents/AgentKind.h"
#include "agents/AgentSession.h"
#include "agents/AgentWorkspace.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace mossgate {

// What one agent did in one project: its sessions there (newest first, with those started in the
// project's parent folder mixed in) and the editor workspaces of the project folder itself.
struct AgentActivity {
    vellumtide::AgentKind agent = vellumtide::AgentKind::claudeCode; // also the activity's identity
    QList<vellumtide::AgentSession> sessions;
    QList<vellumtide::AgentWorkspace> workspaces;
    // Those of `sessions` that were started in the parent folder rather than under the project.
    QSet<QString> parentFolderSessionIDs;
    // The parent folder's own name whenever one was searched, even if no session came from it.
    std::optional<QString> parentFolderName;

    bool operator==(const AgentActivity&) const = default;

    // The latest date among the sessions' updates and the workspaces' last uses; none when no date is
    // known.
    std::optional<QDateTime> lastActivity() const;
};

} // namespace mossgate
