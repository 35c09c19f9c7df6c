#pragma once

#include "agents/AgentKind.h"
#include "agents/AgentSession.h"
#include "agents/AgentWorkspace.h"
#include "platform/ApplicationLookup.h"

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <optional>

namespace mossgate {

class WorkspaceOpener;

// Hands a coding-agent session to the agent's own tools: a link into the agent's desktop application
// where one handles the agent's scheme and the request fits the link, else the agent's command-line
// tool in a new terminal window, run by a self-deleting script (LauncherScript). Editors' workspaces
// open in their editor. Where no terminal can run the tool, the launch hands back the command line for
// the user to run by hand.
//
// Session ids come from other programs' files, so one is only ever used when it is made of letters,
// digits, '_' and '-' and does not start with '-'; a session with another id is not resumed.
class AgentLauncher {
public:
    // Opens through `opener`, finds editors under `roots`, and finds link handlers and the scripts'
    // folder through `environment`.
    AgentLauncher(WorkspaceOpener& opener, vellumtide::ApplicationLookup::SearchRoots roots,
        QProcessEnvironment environment);

    // The platform's own, which looks at the installed applications and the environment at each call.
    static const AgentLauncher& system();

    // What a launch leaves for the user: nothing, or the command line no terminal could run.
    using Unlaunched = std::optional<QString>;

    // Continues the session in its own folder, or in `fallbackFolder` when that folder is gone. Does
    // nothing for the editors.
    Unlaunched resume(const vellumtide::AgentSession& session, const QString& fallbackFolder) const;
    // Starts a session of the agent in `folder`, handing it `prompt` when one is given (even empty).
    // Does nothing for the editors.
    Unlaunched newSession(
        vellumtide::AgentKind agent, const QString& folder, const std::optional<QString>& prompt) const;
    // Opens the workspace's folder in its editor, when the editor is installed.
    void open(const vellumtide::AgentWorkspace& workspace) const;
    bool canOpen(const vellumtide::AgentWorkspace& workspace) const;

    // Whether an installed application handles links of the scheme.
    bool canOpenScheme(const QString& scheme) const;
    // Runs the command line in `folder` in a new terminal window. When there is no terminal, or the
    // script can't be written safely, nothing is written or run and the line that enters the folder and
    // runs the command comes back.
    Unlaunched runInTerminal(const QString& command, const QString& folder) const;

    // `base` with the items as its query, in ascending order of name, each name and value
    // percent-encoded; none when `base` is no valid URL.
    static std::optional<QUrl> url(const QString& base, const QMap<QString, QString>& queryItems);
    // The path when it names an existing folder (links followed), else none.
    static std::optional<QString> existingDirectory(const QString& path);
    static bool isSafeSessionID(const QString& id);

private:
    explicit AgentLauncher(WorkspaceOpener& opener);

    vellumtide::ApplicationLookup::SearchRoots roots() const;
    QProcessEnvironment environment() const;
    Unlaunched resumeClaude(const vellumtide::AgentSession& session, const QString& folder) const;
    Unlaunched resumeCodex(const vellumtide::AgentSession& session, const QString& folder) const;
    Unlaunched newClaudeSession(const QString& folder, const std::optional<QString>& prompt) const;

    WorkspaceOpener& m_opener;
    std::optional<vellumtide::ApplicationLookup::SearchRoots> m_roots; // none: the standard ones, now
    std::optional<QProcessEnvironment> m_environment; // none: the process's, now
};

} // namespace mossgate
