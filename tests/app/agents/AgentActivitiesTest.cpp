/*
 * Pins how AgentsModel turns a history index into the activities of one project. Each table case
 * hands the model a fixed index through its loader, waits for the reload, and compares the
 * activities as lines of text, so grouping, order and parent folder details are checked together.
 * The last test needs no model: it takes dates away from a single AgentActivity and watches
 * lastActivity() follow.
 */
#include "agents/AgentsModel.h"

#include "support/AgentRecords.h"
#include "support/TestNames.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace mossgate;
using vellumtide::AgentHistoryIndex;
using vellumtide::AgentKind;
using vellumtide::AgentSession;
using vellumtide::AgentWorkspace;
using vellumtide::test::utc;

namespace {

// Sessions can lie in the project, below it or in its parent. "/work/Code/app2" starts with the
// same characters as the project path but is a different folder, so a plain prefix comparison
// would wrongly include it.
const QString kProject = "/work/Code/app";
const QString kParent = "/work/Code";

// Without a date the session is undated, which the model has to place after dated ones.
AgentSession session(AgentKind agent, const QString& id, const QString& cwd, const char* updated = nullptr)
{
    return { agent, id, std::nullopt, std::nullopt, cwd,
        updated ? std::optional(utc(updated)) : std::nullopt };
}

// Unlike sessions, workspaces made here always belong to the project folder.
AgentWorkspace workspace(AgentKind agent, const QString& appName, const char* used = nullptr)
{
    return { agent, kProject, used ? std::optional(utc(used)) : std::nullopt, appName, "id." + appName };
}

// One activity as "agent: session ids | workspace apps | parent ids | parent name", sets sorted.
QString describe(const AgentActivity& activity)
{
    // Session ids and app names stay in the order the model gave them, because that order is under
    // test.
    QStringList ids;
    for (const AgentSession& s : activity.sessions)
        ids.append(s.id);
    QStringList apps;
    for (const AgentWorkspace& w : activity.workspaces)
        apps.append(w.appName);
    // Sorted so that the expected text doesn't depend on the order in which the container yields
    // its ids.
    QStringList parentIDs(activity.parentFolderSessionIDs.cbegin(), activity.parentFolderSessionIDs.cend());
    std::sort(parentIDs.begin(), parentIDs.end());
    // A session p1 from the parent folder gives "claudeCode: p1 |  | p1 | Code": it is listed as a
    // session and once more as a parent id. A dash means that no parent folder was named.
    return vellumtide::toString(activity.agent) + ": " + ids.join(',') + " | " + apps.join(',') + " | "
        + parentIDs.join(',') + " | " + activity.parentFolderName.value_or("-");
}

struct ActivitiesCase {
    const char* name;
    AgentHistoryIndex index;
    // nullopt leaves the parent's sessions out; otherwise they join the project's, and the
    // folder's last path component becomes the parent name.
    std::optional<QString> parentFolder;
    QStringList expected;
};

class Activities : public testing::TestWithParam<ActivitiesCase> { };

TEST_P(Activities, ListsEachAgentsSessionsAndWorkspacesLatestFirst)
{
    const ActivitiesCase& c = GetParam();
    // The loader ignores the folder it is given and returns its own copy of the case's index,
    // which therefore stays valid on whatever thread the load runs.
    AgentsModel agents([index = c.index](const QString&) { return index; });
    const QFuture<void> loaded = agents.reload();
    // The reload finishes through the event loop, which qWaitFor keeps running. Asking for
    // activities earlier could miss this case's index.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.isFinished(); }, 5000));

    // The path is what ties the sessions and workspaces above to this project; the optional parts
    // stay empty.
    const vellumtide::Project project { QUuid::createUuid(), "app", kProject, {}, std::nullopt,
        std::nullopt };
    QStringList described;
    for (const AgentActivity& activity : agents.activities(project, c.parentFolder))
        described.append(describe(activity));
    EXPECT_EQ(described, c.expected);
}

const AgentKind claude = AgentKind::claudeCode;
const AgentKind codex = AgentKind::codex;

// Inputs are mostly listed out of the expected order, so a model that merely kept their order
// would fail. With equal dates, p1 comes first in the index but "own,p1" is expected, as the
// project's session wins the tie. In the last case Cursor's April workspace puts it ahead of
// claudeCode in March and codex in February, and the undated VS Code ends the list. The sentences
// pass through caseName because gtest allows only letters, digits and underscores in a name.
INSTANTIATE_TEST_SUITE_P(Table, Activities,
    testing::Values(ActivitiesCase { "nothing in the project and no parent folder", {}, std::nullopt, {} },
        ActivitiesCase { "sessions of other folders are not listed",
            { { session(claude, "elsewhere", "/work/Code/app2", "2026-03-01T10:00:00Z"),
                  session(claude, "parent", kParent, "2026-03-01T10:00:00Z") },
                {} },
            std::nullopt, {} },
        ActivitiesCase { "an editor with workspaces only has no sessions and no parent ids",
            { {}, { workspace(AgentKind::cursor, "Cursor", "2026-03-01T10:00:00Z") } }, std::nullopt,
            { "cursor:  | Cursor |  | -" } },
        ActivitiesCase { "sessions inside the project count, newest first, undated last",
            { { session(claude, "undated", kProject),
                  session(claude, "old", kProject + "/src", "2026-01-01T00:00:00Z"),
                  session(claude, "new", kProject, "2026-03-01T00:00:00Z") },
                {} },
            std::nullopt, { "claudeCode: new,old,undated |  |  | -" } },
        ActivitiesCase { "a parent folder in which no agent worked still names every activity",
            { { session(codex, "c1", kProject, "2026-03-01T00:00:00Z") }, {} }, kParent,
            { "codex: c1 |  |  | Code" } },
        ActivitiesCase {
            "a session started in the parent folder joins its agent even without project sessions",
            { { session(claude, "p1", kParent, "2026-03-02T00:00:00Z"),
                  session(codex, "c1", kProject, "2026-03-01T00:00:00Z") },
                {} },
            kParent, { "claudeCode: p1 |  | p1 | Code", "codex: c1 |  |  | Code" } },
        ActivitiesCase { "at an equal date the project's session comes before the parent folder's",
            { { session(claude, "p1", kParent, "2026-03-01T00:00:00Z"),
                  session(claude, "own", kProject, "2026-03-01T00:00:00Z") },
                {} },
            kParent, { "claudeCode: own,p1 |  | p1 | Code" } },
        ActivitiesCase { "without a parent folder its sessions are left out",
            { { session(claude, "p1", kParent, "2026-03-01T00:00:00Z"), session(claude, "own", kProject) },
                {} },
            std::nullopt, { "claudeCode: own |  |  | -" } },
        ActivitiesCase { "activities with equal or no dates keep the agent order",
            { { session(codex, "c1", kProject), session(claude, "a1", kProject) },
                { workspace(AgentKind::antigravity, "Antigravity"),
                    workspace(AgentKind::vscode, "VS Code") } },
            std::nullopt,
            { "claudeCode: a1 |  |  | -", "codex: c1 |  |  | -", "vscode:  | VS Code |  | -",
                "antigravity:  | Antigravity |  | -" } },
        ActivitiesCase { "the latest date over sessions and workspaces orders the activities",
            { { session(claude, "a1", kProject, "2026-03-01T00:00:00Z"),
                  session(codex, "c1", kProject, "2026-02-01T00:00:00Z") },
                { workspace(AgentKind::cursor, "Cursor", "2026-04-01T00:00:00Z"),
                    workspace(AgentKind::vscode, "VS Code") } },
            std::nullopt,
            { "cursor:  | Cursor |  | -", "claudeCode: a1 |  |  | -", "codex: c1 |  |  | -",
                "vscode:  | VS Code |  | -" } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// Dates are taken away step by step, latest first, so each check has to fall back on what remains.
TEST(AgentActivityTest, LastActivityIsTheLatestSetDateOfSessionsAndWorkspaces)
{
    // Both lists mix a dated and an undated entry; the missing dates must neither win nor hide the
    // set ones.
    AgentActivity activity { claude,
        { session(claude, "a", kProject), session(claude, "b", kProject, "2026-02-01T00:00:00Z") },
        { workspace(claude, "X", "2026-03-01T00:00:00Z"), workspace(claude, "Y") }, {}, std::nullopt };
    EXPECT_EQ(activity.lastActivity(), utc("2026-03-01T00:00:00Z"));
    // Without the workspace dated March, session b from February is the latest.
    activity.workspaces.clear();
    EXPECT_EQ(activity.lastActivity(), utc("2026-02-01T00:00:00Z"));
    // Drops b and leaves the undated session a, so there is no date to report.
    activity.sessions.removeLast();
    EXPECT_EQ(activity.lastActivity(), std::nullopt);
}

} // namespace
