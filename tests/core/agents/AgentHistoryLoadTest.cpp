/*
 * Tests loading the index from disk. Each test gets a temporary home, derives the places to read
 * from it with AgentLocations, writes records there as the agents would, and compares what load
 * returns. Order matters as much as content: lists follow the source they were read from, while
 * queries sort sessions by time.
 */
#include "agents/AgentHistoryIndex.h"
#include "agents/AgentLocations.h"
#include "support/AgentPrinters.h"
#include "support/AgentRecords.h"
#include "support/SQLiteFixture.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace vellumtide;
using test::utc;
using test::cwdLine;
using test::summaryLine;

namespace {

// Makes one editor record: a folder named entry holding a workspace.json with the folder's URL.
// The time goes on the entry folder and must be set last, because creating the file inside would
// change it again.
void workspaceRecord(const QString& storage, const QString& entry, const QByteArray& folderUrl, const char* used)
{
    test::writeLines(storage + '/' + entry + "/workspace.json", { R"({"folder":")" + folderUrl + R"("})" });
    test::setModified(storage + '/' + entry, utc(used));
}

} // namespace

TEST(AgentHistoryLoadTest, AHomeWithoutAgentsGivesAnEmptyIndex)
{
    test::TempHome home;
    EXPECT_EQ(AgentHistoryIndex::load(AgentLocations(home.path())), AgentHistoryIndex {});
}

TEST(AgentHistoryLoadTest, ClaudeSessionsComeBeforeCodexThreadsAndWorkspacesFollowTheStorageOrder)
{
    test::TempHome home;
    const AgentLocations locations(home.path());
    const QString h = home.path();
    const QString app = h + "/app";
    // The project folder is named after the path with dashes for slashes: "/tmp/h/app" loses its
    // first slash, becomes "tmp-h-app" and gets a dash in front. The path itself is read from the
    // line inside the file.
    test::setModified(test::writeLines(locations.claudeProjects + "/-" + QString(app).mid(1).replace('/', '-') + "/same.jsonl",
                          { summaryLine(), cwdLine(app) }),
        utc("2026-03-01T09:00:00Z"));
    {
        // The block ends the fixture's life before load opens the same database.
        test::SQLiteFixture codex(locations.codexHome + "/state_3.sqlite");
        test::createCodexThreads(codex, {});
        // Uses the id "same" once more, as ids are unique only within one agent; both sessions
        // have to survive. Its time is 2026-03-02 10:00 UTC, 25 hours after the other one.
        test::insertCodexThread(codex, {}, { "same", app + "/web", "Web work", 1772445600, 0, QVariant(), "cli" });
        test::insertCodexThread(codex, {}, { "t2", h + "/app2", "Sibling", 1772445601, 0, QVariant(), "vscode" });
    }
    const QString cursor = locations.editorStorages.at(0).url;
    const QString vscode = locations.editorStorages.at(1).url;
    const QString antigravityIde = locations.editorStorages.at(3).url;
    // Written in another order than the storages are listed, and with the later date first, so the
    // expected order can come only from editorStorages.
    workspaceRecord(vscode, "v1", "file://" + app.toUtf8(), "2026-01-02T00:00:00Z");
    workspaceRecord(cursor, "c1", "file://" + app.toUtf8(), "2026-01-01T00:00:00Z");
    workspaceRecord(antigravityIde, "g1", "file://" + h.toUtf8() + "/other", "2026-01-03T00:00:00Z");

    const AgentHistoryIndex index = AgentHistoryIndex::load(locations);

    // Not sorted by time: the oldest session stands first because its agent is read first, and
    // "t2" follows "same" although it is one second newer.
    const QList<AgentSession> sessions {
        { AgentKind::claudeCode, "same", std::nullopt, std::nullopt, app, utc("2026-03-01T09:00:00Z") },
        { AgentKind::codex, "same", std::nullopt, QString("Web work"), app + "/web",
            QDateTime::fromSecsSinceEpoch(1772445600, Qt::UTC) },
        { AgentKind::codex, "t2", std::nullopt, QString("Sibling"), h + "/app2",
            QDateTime::fromSecsSinceEpoch(1772445601, Qt::UTC) },
    };
    const QList<AgentWorkspace> workspaces {
        { AgentKind::cursor, app, utc("2026-01-01T00:00:00Z"), "Cursor", "com.todesktop.230313mzl4w4u92" },
        { AgentKind::vscode, app, utc("2026-01-02T00:00:00Z"), "VS Code", "com.microsoft.VSCode" },
        { AgentKind::antigravity, h + "/other", utc("2026-01-03T00:00:00Z"), "Antigravity IDE", "com.google.antigravity-ide" },
    };
    EXPECT_EQ(index.sessions, sessions);
    EXPECT_EQ(index.workspaces, workspaces);

    const auto underApp = index.sessionsUnder(app);
    ASSERT_EQ(underApp.size(), 2); // never the sibling app2
    EXPECT_EQ(underApp[0].agent, AgentKind::codex); // newer
    EXPECT_EQ(underApp[1].agent, AgentKind::claudeCode);
    // The trailing slash is ignored, and two editors that opened one folder stay two workspaces.
    EXPECT_EQ(index.workspacesAt(app + "/").size(), 2);
}

#ifdef Q_OS_LINUX
TEST(AgentHistoryLoadTest, LinuxEditorFoldersAreReadAfterTheSpecifiedOnes)
{
    test::TempHome home;
    const AgentLocations locations(home.path());
    // Both records carry the same date and this one is written first, so only the order of the
    // storages can put "/h/docs" ahead. Index 2 is one of the four locations shared by all
    // platforms.
    workspaceRecord(home.filePath(".config/Code/User/workspaceStorage"), "l1", "file:///h/linux", "2026-01-01T00:00:00Z");
    workspaceRecord(locations.editorStorages.at(2).url, "m1", "file:///h/docs", "2026-01-01T00:00:00Z");
    const auto workspaces = AgentHistoryIndex::load(locations).workspaces;
    ASSERT_EQ(workspaces.size(), 2);
    EXPECT_EQ(workspaces[0].folder, "/h/docs");
    EXPECT_EQ(workspaces[1].folder, "/h/linux");
    EXPECT_EQ(workspaces[1].appName, "VS Code");
}
#endif
