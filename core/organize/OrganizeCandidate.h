#pragma once

#include "agents/AgentKind.h"
#include "organize/OutsideRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// A folder under the home folder that could move into the projects folder, and what is known of it.
struct OrganizeCandidate {
    QString path; // normalised, no trailing '/'
    bool isWorkspace = false; // no project itself, but holds one to three side by side
    std::optional<QString> gitRemote; // origin's url as written in the git configuration
    std::optional<AgentKind> leadingAgent; // the agent that worked in it last
    bool hasAgentSessions = false;
    bool isManual = false; // added by the user's hand
    // Links of the home's configuration that lead into it (`~/.bashrc`), left dangling by a move.
    QStringList linkedFrom;
    // The repository and the linked worktrees git links it with by absolute path: a move mends those links.
    QStringList worktrees = {};
    // The Python environments a move breaks: in the folder, or elsewhere naming it (ProjectEnvironments).
    QStringList environments = {};
    // The folder it lies in that the user chose to hold projects, or that holds several projects: not
    // scattered.
    std::optional<QString> projectsFolder = std::nullopt;
    // The records outside it that name it by path, left naming the old place by a move.
    QList<OutsideRecord> outsideRecords = {};
    // The tool whose workspace it is ("west", "repo", "gclient"): its repositories move together or not at
    // all. Empty for any other folder.
    QString workspaceTool = {};

    QString name() const { return path.mid(path.lastIndexOf(u'/') + 1); }
    bool operator==(const OrganizeCandidate&) const = default;
};

} // namespace vellumtide
