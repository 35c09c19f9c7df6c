/*
 * Checks how the planner names a group folder, decides the status of each entry and chooses what
 * starts ticked. The group and selection rules run from tables of paths that need not exist, since
 * they are judged by their text and the candidate's fields. The status test needs real folders in
 * a temporary home, because a missing source and a taken destination depend on what is on the
 * disk. There the order of the candidates matters: an earlier ready entry claims the destination a
 * later one wanted.
 */
#include "organize/OrganizePlanner.h"
#include "scan/ShellReferences.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

struct OwnerCase {
    const char* remote;
    // No value means that the remote names no usable owner.
    std::optional<QString> owner;
};

class OwnerGroup : public testing::TestWithParam<OwnerCase> { };

struct GroupCase {
    const char* name;
    const char* path;
    // No value stands for a project without agent sessions.
    std::optional<AgentKind> leadingAgent;
    QString group;
};

class AgentGroup : public testing::TestWithParam<GroupCase> { };

struct PreselectCase {
    const char* name;
    OrganizeCandidate candidate;
    bool selected;
};

class Preselection : public testing::TestWithParam<PreselectCase> { };

// A candidate with only the fields these tests vary; the group tests set the leading agent or the
// remote afterwards.
OrganizeCandidate at(const QString& path, bool sessions = false, bool manual = false)
{
    return { path, false, std::nullopt, std::nullopt, sessions, manual, {} };
}

} // namespace

TEST_P(OwnerGroup, ParsesTheOwnerOfARemote)
{
    EXPECT_EQ(OrganizePlanner::ownerGroup(GetParam().remote), GetParam().owner);
}

INSTANTIATE_TEST_SUITE_P(OrganizePlanner, OwnerGroup,
    testing::Values(OwnerCase { "git@github.com:Acme/app.git", "Acme" },
        OwnerCase { "https://github.com/acme/app", "acme" },
        OwnerCase { "ssh://git@host.org/team/app", "team" }, OwnerCase { "ssh://git@h:2222/o/r", "2222" },
        OwnerCase { "https://github.com/acme", std::nullopt },
        OwnerCase { "/srv/repos/app.git", std::nullopt }, OwnerCase { "file:///srv/app", std::nullopt },
        OwnerCase { "../app", std::nullopt }, OwnerCase { "git@host:../app/x", std::nullopt },
        OwnerCase { "https://host/./app", std::nullopt }),
    [](const auto& info) { return test::caseName(info.param.remote); });

TEST_P(AgentGroup, GroupsByNameThenParentThenLeadingAgent)
{
    OrganizeCandidate candidate = at(GetParam().path);
    candidate.leadingAgent = GetParam().leadingAgent;
    EXPECT_EQ(OrganizePlanner::group(candidate, OrganizeLayout::byAgent), GetParam().group);
}

// Each row sets a stronger sign against a weaker one. "site-ByClaude" gives claude although both
// its parent and its leading agent say Codex; "Codex Projects" then outweighs Claude Code.
// "vscode-work" does not count as an agent's name, so Cursor decides.
INSTANTIATE_TEST_SUITE_P(OrganizePlanner, AgentGroup,
    testing::Values(
        GroupCase { "name ends in ByClaude", "/h/Codex Projects/site-ByClaude", AgentKind::codex, "claude" },
        GroupCase { "parent named Codex Projects", "/h/Codex Projects/site", AgentKind::claudeCode, "codex" },
        GroupCase {
            "parent naming vscode falls to the agent", "/h/vscode-work/site", AgentKind::cursor, "cursor" },
        GroupCase { "no sessions", "/h/work/site", std::nullopt, "other" }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(OrganizePlanner, OwnerAndFlatLayouts)
{
    OrganizeCandidate candidate = at("/h/work/site");
    EXPECT_EQ(OrganizePlanner::group(candidate, OrganizeLayout::byOwner), "local");
    // The part after the colon is "..", which is no owner, so the project is grouped as if it had
    // no remote.
    candidate.gitRemote = "git@example.org:..";
    EXPECT_EQ(OrganizePlanner::group(candidate, OrganizeLayout::byOwner), "local");
    EXPECT_EQ(OrganizePlanner::group(candidate, OrganizeLayout::flat), std::nullopt);
    // Without a group the project's folder name follows the projects folder directly, with no
    // level between.
    EXPECT_EQ((OrganizeEntry { candidate, std::nullopt, "/h/Code", {} }.destination()), "/h/Code/site");
    EXPECT_EQ(organizeLayoutFromString("byOwner"), OrganizeLayout::byOwner);
    // The stored layout name is matched with its exact case.
    EXPECT_EQ(organizeLayoutFromString("ByOwner"), std::nullopt);
}

TEST(OrganizePlanner, StatusesFollowTheirOrderAndOnlyReadyEntriesClaimDestinations)
{
    test::TempHome home;
    const QString code = home.makeDir("Code");
    // Three folders named app compete for Code/app in the flat layout. The first is busy and
    // claims nothing, the second is ready and claims it, and the third becomes the duplicate.
    const QString busyApp = home.makeDir("a/app");
    const QString freeApp = home.makeDir("b/app");
    const QString thirdApp = home.makeDir("c/app");
    const QString inside = home.makeDir("Code/claude/tool");
    const QString shellTool = home.makeDir("tools/fmt");
    const QString taken = home.makeDir("d/taken");
    home.makeDir("Code/taken");
    ShellReferences shell;
    // The shell names a folder below the project, which is enough to hold the project itself.
    shell.paths.insert(shellTool + "/bin", ".zshrc");
    // This project has a shell reference and a working process as well, yet it must come out as
    // already organized, which shows that this status is decided before those two.
    shell.paths.insert(inside + "/bin", ".zshrc");
    const ProcessLister::WorkingProcesses processes { { 9, "claude", busyApp }, { 10, "node", inside } };

    const auto entries = OrganizePlanner::plan({ at(home.filePath("gone")), at(inside), at(shellTool),
                                                   at(busyApp), at(freeApp), at(thirdApp), at(taken) },
        OrganizeLayout::flat, code, processes, shell);

    QList<OrganizeStatus> statuses;
    for (const OrganizeEntry& entry : entries)
        statuses.append(entry.status);
    EXPECT_EQ(statuses,
        (QList<OrganizeStatus> { { OrganizeStatus::Missing {} }, { OrganizeStatus::AlreadyOrganized {} },
            { OrganizeStatus::UsedByShell { ".zshrc" } }, { OrganizeStatus::Busy { "Claude Code" } },
            { OrganizeStatus::Ready {} }, { OrganizeStatus::DuplicateDestination {} },
            { OrganizeStatus::DestinationTaken {} } }));

    // On Linux /proc is a filesystem of its own, so a plain rename from the temporary home cannot
    // reach it.
    const auto otherDisk
        = OrganizePlanner::plan({ at(freeApp) }, OrganizeLayout::byAgent, "/proc/Code", {}, {});
    EXPECT_EQ(otherDisk.front().status, OrganizeStatus { OrganizeStatus::OtherDisk {} });
    EXPECT_EQ(otherDisk.front().destination(), "/proc/Code/other/app");
}

TEST_P(Preselection, DecidesTheFirstSelection)
{
    EXPECT_EQ(OrganizePlanner::isPreselected(GetParam().candidate), GetParam().selected);
}

// The hand-added row is ticked although it lies below a dated Codex folder and has no sessions.
// For the others, sessions tick a project unless its path has a dated Codex folder: "2025-03-14"
// counts as a date, "2025-3-14" does not. An agent in the parent's name is enough without
// sessions.
INSTANTIATE_TEST_SUITE_P(OrganizePlanner, Preselection,
    testing::Values(PreselectCase { "hand added", at("/h/Documents/Codex/2025-03-14/x", false, true), true },
        PreselectCase { "dated Codex folder", at("/h/Documents/Codex/2025-03-14", true), false },
        PreselectCase { "below a dated Codex folder", at("/h/Documents/Codex/2025-03-14/site", true), false },
        PreselectCase { "undated pattern", at("/h/Documents/Codex/2025-3-14", true), true },
        PreselectCase { "agent in the parent name", at("/h/claude-work/site"), true },
        PreselectCase { "no sessions", at("/h/work/site"), false }),
    [](const auto& info) { return test::caseName(info.param.name); });
