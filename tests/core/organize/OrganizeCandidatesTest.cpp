/*
 * Checks how folders found by a search, picked by hand or named in agent records become the list
 * of projects that may be moved. The large test feeds all sources into one gathering and compares
 * the paths, their order and what is attached to them. The others take single decisions apart:
 * which agent leads, which git remote is read and why a manual pick is refused.
 */
#include "organize/OrganizeCandidates.h"
#include "agents/AgentHistoryIndex.h"
#include "support/GitRepoBuilder.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vellumtide;

namespace {

// The time of day is midnight UTC, so two sessions given the same day have equal dates; the test
// of ties relies on that.
AgentSession session(AgentKind agent, const QString& cwd, int day = 1)
{
    return { agent, "id", std::nullopt, std::nullopt, cwd, QDateTime(QDate(2025, 1, day), QTime(), Qt::UTC) };
}

QStringList paths(const QList<OrganizeCandidate>& candidates)
{
    QStringList list;
    for (const OrganizeCandidate& candidate : candidates)
        list.append(candidate.path);
    return list;
}

struct PickCase {
    const char* name;
    const char* picked;
    // The refusal shown to the user; absent if the pick is accepted.
    std::optional<QString> message;
};

class ManualPick : public testing::TestWithParam<PickCase> { };

} // namespace

TEST(OrganizeCandidates, GathersLiftedRootsWorkspacesAndHandPicksWithoutWhatMustStay)
{
    test::TempHome home;
    const QString h = home.path();
    // The address is taken from origin although upstream comes first. Its empty url line is passed
    // over, and the space at the end of the next one is trimmed.
    home.writeFile("Code/app/.git/config",
        "[remote \"upstream\"]\n\turl = u\n[remote \"origin\"]\n\turl =\n\turl = "
        "git@example.org:acme/app.git \n");
    home.makeDir("Code/app/src");
    home.writeFile("scratch/one/package.json");
    home.writeFile("scratch/two/package.json");
    home.writeFile("scratch/notes.txt");
    // One project among nine folders: crowded is offered as a find below but is not expected among
    // the candidates.
    home.writeFile("crowded/a/package.json");
    for (const char* name : { "b", "c", "d", "e", "f", "g", "h", "i" })
        home.makeDir(QString("crowded/") + name);
    home.makeDir("Downloads");
    home.writeFile("Downloads/tool/.git/HEAD");
    home.writeFile(".config/x/package.json");
    // Dest, Dest/app and Dest/claude are excluded below by their own paths. Dest/claude/API is not
    // in that list and stays a candidate although it lies under two excluded folders.
    home.writeFile("Dest/app/package.json");
    home.writeFile("Dest/claude/API/package.json");
    home.writeFile("work/Dest2/package.json");
    home.writeFile("tools/fmt/bin/fmt");
    home.writeFile("tools/fmt/package.json");
    home.makeDir("Desktop/site");
    home.writeFile("nest/api/package.json");
    home.makeDir("nest/api/inner");

    OrganizeCandidates::Sources sources;
    // Several finds must vanish: Code/app/src merges into its project Code/app, Downloads is a
    // standard folder, .config is hidden, tools/fmt belongs to the shell, and the last one lies
    // outside the home. The project inside Downloads stays.
    sources.found = { h + "/Code/app/src", h + "/Code/app", h + "/scratch", h + "/crowded", h + "/Downloads",
        h + "/Downloads/tool", h + "/.config/x", h + "/Dest/app", h + "/Dest/claude/API", h + "/tools/fmt",
        h + "/nest/api", "/elsewhere/site" };
    // Only the first pick survives as such. The second does not exist, and the third lies inside
    // the project nest/api, which is listed without becoming a manual pick.
    sources.manual = { h + "/Desktop/site", h + "/Desktop/gone", h + "/nest/api/inner" };
    sources.excluded = { h + "/Dest", h + "/Dest/app", h + "/Dest/claude" };
    sources.toolFolders = { h + "/tools/fmt" };
    AgentHistoryIndex index;
    index.sessions = { session(AgentKind::codex, h + "/Code/app/src", 1),
        session(AgentKind::claudeCode, h + "/Code/app", 2) };
    index.workspaces = { { AgentKind::cursor, h + "/scratch", std::nullopt, "Cursor", "c" } };

    const QList<OrganizeCandidate> candidates = OrganizeCandidates::gather(
        sources, index, HomeMap::of(h, QProcessEnvironment::systemEnvironment(), { h + "/Dest" }));

    // Sorted by the folder's own name regardless of case, not by the full path: api, API, app,
    // scratch, site, tool.
    EXPECT_EQ(paths(candidates),
        QStringList({ h + "/nest/api", h + "/Dest/claude/API", h + "/Code/app", h + "/scratch",
            h + "/Desktop/site", h + "/Downloads/tool" }));
    const OrganizeCandidate& app = candidates[2];
    EXPECT_EQ(app.gitRemote, "git@example.org:acme/app.git");
    // The session of day 2 outranks that of day 1, which ran in the subfolder src and counts for
    // the project too.
    EXPECT_EQ(app.leadingAgent, AgentKind::claudeCode);
    EXPECT_TRUE(app.hasAgentSessions);
    EXPECT_FALSE(app.isWorkspace);
    EXPECT_TRUE(candidates[3].isWorkspace);
    EXPECT_EQ(candidates[3].leadingAgent, AgentKind::cursor);
    EXPECT_FALSE(candidates[3].hasAgentSessions);
    EXPECT_TRUE(candidates[4].isManual);
    EXPECT_FALSE(candidates[0].isManual);
}

// A file system lists records in an order of its own, and records written together share their date.
TEST(OrganizeCandidates, TheLeadingAgentDoesNotDependOnTheOrderOfRecordsOfEqualDates)
{
    // Two agents share day 2, one of them in a subfolder of the project. The tie must fall to the
    // same agent in either order of the records.
    const QList<AgentSession> sessions { session(AgentKind::codex, "/h/app", 2),
        session(AgentKind::claudeCode, "/h/app/web", 2), session(AgentKind::codex, "/h/app", 1) };
    const QDateTime used(QDate(2025, 1, 3), QTime(), Qt::UTC);
    // The same for workspaces: two share a date, and one without a date must not win over them.
    const QList<AgentWorkspace> workspaces { { AgentKind::vscode, "/h/site", used, "Code", "code" },
        { AgentKind::cursor, "/h/site", used, "Cursor", "cursor" },
        { AgentKind::antigravity, "/h/site", std::nullopt, "Antigravity", "antigravity" } };
    for (const bool reversed : { false, true }) {
        AgentHistoryIndex index { sessions, workspaces };
        if (reversed) {
            std::reverse(index.sessions.begin(), index.sessions.end());
            std::reverse(index.workspaces.begin(), index.workspaces.end());
        }
        EXPECT_EQ(OrganizeCandidates::leadingAgent("/h/app", index), AgentKind::claudeCode) << reversed;
        EXPECT_EQ(OrganizeCandidates::leadingAgent("/h/site", index), AgentKind::cursor) << reversed;
        // A later date beats the fixed order of ties, so the leader changes from one agent to the
        // other.
        index.sessions.append(session(AgentKind::codex, "/h/app", 3));
        EXPECT_EQ(OrganizeCandidates::leadingAgent("/h/app", index), AgentKind::codex) << "a newer one leads";
    }
}

TEST(OrganizeCandidates, GitRemoteReadsOnlyOriginFromARealRepository)
{
    test::GitRepoBuilder repo;
    EXPECT_EQ(OrganizeCandidates::gitRemote(repo.path()), std::nullopt);
    repo.addRemote("upstream", "https://example.org/up/app");
    // A remote of another name does not stand in for origin.
    EXPECT_EQ(OrganizeCandidates::gitRemote(repo.path()), std::nullopt);
    repo.addRemote("origin", "/srv/repos/app.git");
    EXPECT_EQ(OrganizeCandidates::gitRemote(repo.path()), "/srv/repos/app.git");
}

TEST_P(ManualPick, RefusesWhatMayNotMove)
{
    const QString home = "/h";
    const QString picked = QString(GetParam().picked);
    // The picks under /h/dev need a destination below that folder, so that the pick contains it;
    // the others use /h/Code.
    const QString destination = picked.startsWith("/h/dev") ? "/h/dev/Code" : "/h/Code";
    EXPECT_EQ(OrganizeCandidates::validateManualPick(picked, home, destination, { "/h/tools/fmt" }),
        GetParam().message);
}

// A standard folder is refused, but a project inside it is accepted. A tool folder is protected
// with all it holds: the pick is its subfolder lib, while the message names fmt.
INSTANTIATE_TEST_SUITE_P(OrganizeCandidates, ManualPick,
    testing::Values(PickCase { "home", "/h",
                        "Your home folder itself cannot be moved. Choose a project folder inside it." },
        PickCase { "standard", "/h/Documents",
            "Documents is a standard folder and is never moved. Choose a project folder inside it." },
        PickCase { "inside standard", "/h/Documents/app", std::nullopt },
        PickCase { "outside", "/mnt/disk/app",
            "Organize gathers projects from your home folder; app is outside it." },
        PickCase { "hidden", "/h/.config/app", "app is inside a hidden folder, where apps keep their data." },
        PickCase { "in destination", "/h/Code/app", "app is already in the destination folder." },
        PickCase { "holds destination", "/h/dev",
            "dev contains the destination folder, so it cannot be moved into it." },
        PickCase { "tool folder", "/h/tools/fmt/lib",
            "Your shell profile uses fmt; moving anything in it could break your terminal." }),
    [](const auto& info) { return test::caseName(info.param.name); });
