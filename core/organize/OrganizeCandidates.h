#pragma once

#include "agents/AgentKind.h"
#include "organize/OrganizeCandidate.h"
#include "organize/OutsideRecords.h"
#include "scan/HomeMap.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

struct AgentHistoryIndex;

// Gathers the folders under the home folder that could move into the projects folder, from every source
// of project paths, and checks a folder the user picks by hand. Paths are compared normalised.
namespace OrganizeCandidates {

// The home folder's standard folders, never moved and never trashed: "Applications", "Desktop",
// "Documents", "Downloads", "Library", "Movies", "Music", "Pictures", "Public", and on freedesktop systems
// also "Templates" and "Videos".
const QStringList& standardFolders();

// ".claude", "CLAUDE.md", "AGENTS.md".
const QSet<QString>& agentFiles();

// The names in a folder (hidden ones included), or nothing when it can't be listed (a file included).
std::optional<QSet<QString>> entryNames(const QString& folder);

// A folder with a project marker among `names` that the map takes for a project (never the home, nothing
// in a tool's store, an archive copy or an environment); or one with an agent file that holds no project
// in a visible subfolder.
bool isProject(const HomeMap& map, const QString& folder, const QSet<QString>& names);

// What the gathering reads.
struct Sources {
    QStringList found; // the index's folders, the scanned projects, the home walk's results
    QStringList manual; // added by hand
    QStringList excluded; // the destination folder, then every entry directly in it
    QStringList toolFolders; // the shell profiles' tool folders
    QStringList projectsFolders = {}; // the folders the user chose to hold projects (those scanned)
    QList<OutsideRecords::Naming> outsideRecords
        = {}; // what the records outside projects name (`OutsideRecords`)
};

// The candidates in the map's home: each found path lifted to its project root (or a workspace of one to
// three projects), hand-added folders as they are, minus the home and standard folders, hidden folders,
// tool folders, anything holding the destination, and what the map gives to someone else
// (`claimedElsewhere`); nested ones collapse to the outermost; sorted by name in the user's locale,
// case-insensitively, equal names keeping the shorter path first. Each names the links of the home's
// configuration that lead into it, the worktrees git links it with, the environments a move breaks, the
// records outside it that name it (of `sources`' `outsideRecords`), and the projects folder it already lies
// in: one of `sources` (never the home or a folder above it), else the nearest folder above it, below the
// home and no user folder, that holds another candidate too, as a user keeps a folder of projects.
QList<OrganizeCandidate> gather(const Sources& sources, const AgentHistoryIndex& index, const HomeMap& map);

// The message that refuses a folder picked by hand, or nothing when it may be added.
std::optional<QString> validateManualPick(
    const QString& picked, const QString& home, const QString& destination, const QStringList& toolFolders);

// Why the map keeps `folder` from being gathered, to follow "can't be gathered: ": "it is your home
// folder", "it is your Documents folder", "it is the archive copy of p1 ~/ArchiveDrive/p1", "it lies in Go's
// module cache ~/go/pkg/mod", "it holds the archive copy of p2 ~/Backups/p2"; nothing when the map gives
// it to no one else (a project, a folder no rule places).
std::optional<QString> claimedElsewhere(const HomeMap& map, const QString& folder);

struct Root {
    QString path;
    bool isWorkspace = false;
    QString tool = {}; // the tool whose workspace it is, else empty
    bool operator==(const Root&) const = default;
};
// The outermost folder at or above `path` (below the map's home) that is a tool's workspace
// (`workspaceOf`); else the folder holding ".git" nearest above `path`; else `path` itself when it is a
// project or a workspace of one to three projects among at most eight visible entries; else nothing.
std::optional<Root> projectRoot(const QString& path, const HomeMap& map);

// The outermost folder at or above `path`, below `home`, that is a tool's workspace (`workspaceTool`), so
// that a workspace inside another's member still moves with the whole; else nothing.
std::optional<Root> workspaceOf(const QString& path, const QString& home);

// The tool that keeps `folder` as a workspace of repositories side by side, each named by its place:
// "west" (a `.west` folder), "repo" (a `.repo` folder), "gclient" (a `.gclient` file); else nothing.
std::optional<QString> workspaceTool(const QString& folder);

// The url of the remote "origin" in `folder`/.git/config as written there, trimmed.
std::optional<QString> gitRemote(const QString& folder);

// The agent of the newest session in or below `folder`; else of its most recently used editor workspace.
// Among equal dates (undated ones count as earliest) the first kind in AgentKind's order leads, whatever
// order the records were read in.
std::optional<AgentKind> leadingAgent(const QString& folder, const AgentHistoryIndex& index);

} // namespace OrganizeCandidates

} // namespace vellumtide
