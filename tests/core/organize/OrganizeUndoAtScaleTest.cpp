/*
 * Moves a dozen projects in one run, undoes the run while Codex's database is locked, and finishes
 * the undo once the lock is gone. The fixture spreads agent records unevenly over the projects and
 * then takes a digest, the database rows and a tree snapshot as the state to return to. The first
 * undo brings every folder back but holds back the records of the projects with database rows, and
 * hands over a smaller run for them. The second undo takes that smaller run, after which the home
 * must match the state taken at the start.
 */
#include "agents/AgentRelinker.h"
#include "organize/OrganizeExecutor.h"
#include "organize/OrganizePlanner.h"
#include "scan/ShellReferences.h"
#include "support/AgentRecords.h"
#include "support/EveryKindTree.h"
#include "support/RelinkHome.h"
#include "support/SQLiteFixture.h"
#include "support/TempHome.h"
#include "support/TreeDigest.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

constexpr int dozenProjects = 12;

// A home with a dozen projects in ~/work, the first of them a repository holding every kind of item. Some
// have Claude Code history, a desktop session, project settings in ~/.claude.json; three have rows in
// Codex's database (threads or a project root); one only a Codex trust table, which lives outside the
// database.
class OrganizeAtScale : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        home.makeDir("Code");
        home.makeDir(home.supportFolder());
        // Two digits with a leading zero: 1 gives "work/p01" and 12 gives "work/p12".
        for (int i = 1; i <= dozenProjects; ++i)
            projects.append(home.filePath(QString("work/p%1").arg(i, 2, 10, QChar('0'))));
        test::makeEveryKindTree(project(1), true);
        for (int i = 2; i <= dozenProjects; ++i)
            home.writeFile(QString("work/%1/README.md").arg(QFileInfo(project(i)).fileName()), "read me\n");
        // The history folder is named after a key made from the project's path, so a move changes
        // the folder's name as well as the path on the line inside it.
        for (int i : { 1, 2, 3, 4 })
            test::writeLines(
                home.filePath(".claude/projects/" + AgentRelinker::claudeProjectKey(project(i)) + "/s.jsonl"),
                { test::summaryLine(), test::cwdLine(project(i)) });
        test::writeText(home, QString(test::desktopSessionsFolder) + "/acct/local_3.json",
            R"({"sessionId":"local_3","cwd":")" + project(3) + R"("})");
        // As Claude Code writes it: two spaces, its own key order.
        QString projectsEntries;
        for (int i : { 1, 2, 3, 4, 5 })
            projectsEntries += "    \"" + project(i) + "\": {\n      \"allowedTools\": [],\n"
                + "      \"hasTrustDialogAccepted\": true\n    },\n";
        // The entry for "elsewhere" belongs to no moved project and comes last, so it closes the
        // list without a comma. The digest later shows whether the file came back byte for byte,
        // spacing and key order included.
        test::writeText(home, ".claude.json",
            "{\n  \"numStartups\": 40,\n  \"projects\": {\n" + projectsEntries + "    \""
                + home.filePath("elsewhere") + "\": {\n      \"allowedTools\": [\"Bash\"]\n    }\n  },\n"
                + "  \"userID\": \"0a1b\"\n}\n");
        test::createCodexDatabase(home.filePath(test::codexDatabase));
        test::SQLiteFixture database(home.filePath(test::codexDatabase));
        test::insertCodexThread(database, {}, { "t2", project(2), "Fix", 1, 0, QVariant(), "cli" });
        // This thread worked in a folder below the project, so its row has to be found by the
        // path's beginning and not by an exact match.
        test::insertCodexThread(database, {}, { "t5", project(5) + "/src", "Port", 1, 0, QVariant(), "cli" });
        test::insertCodexThread(
            database, {}, { "tx", home.filePath("elsewhere"), "Other", 1, 0, QVariant(), "cli" });
        // With this row, projects 2, 5 and 6 are the ones in the database, and so the three that
        // the lock holds back.
        database.exec("INSERT INTO project_roots (path) VALUES (?)", { project(6) });
        QString trust = "model = \"o3\"\n";
        // Projects 2 and 5 also have rows in the database, but 7 is named only here, so the lock
        // must not hold it back.
        for (int i : { 2, 5, 7 })
            trust += "\n[projects.\"" + project(i) + "\"]\ntrust_level = \"trusted\"\n";
        test::writeText(home, ".codex/config.toml", trust);
        // Taken after the last fixture is written; anything written later would show up as a
        // difference after the undo.
        originalDigest = digest();
        originalRows = codexRows();
        originalTree = test::snapshotTree(project(1));
    }

    // Counts from 1, as the folder names do, so number must lie between 1 and the number of
    // projects.
    QString project(int number) const { return projects[number - 1]; }

    // Every byte and mode below the home, ~/.claude.json and ~/.codex/config.toml included, but the
    // application's own folder and Codex's database (compared by its rows).
    QMap<QString, QByteArray> digest() const
    {
        // The trash in the data home is left out too.
        return test::treeDigest(home.path(),
            { home.supportFolder(), QDir(home.path()).relativeFilePath(home.dataHome() + "/Trash"),
                QString(test::codexDatabase) });
    }

    QStringList codexRows() const
    {
        // Opens a connection of its own for each call, and sorts both lists so that a rewritten
        // row cannot change the comparison by its place in the table.
        test::SQLiteFixture database(home.filePath(test::codexDatabase));
        return database.rows("SELECT id, cwd FROM threads ORDER BY id")
            + database.rows("SELECT path FROM project_roots ORDER BY path");
    }

    // Built anew for each call, but its journal is found from the same home, so an undo works with
    // the journal the move wrote.
    OrganizeExecutor::Setup setup() const
    {
        OrganizeExecutor::Setup setup;
        setup.journal = OrganizeJournal::in(home.path());
        setup.home = home.path();
        setup.workingProcesses = [] { return ProcessLister::WorkingProcesses {}; };
        return setup;
    }

    QStringList backups() const
    {
        // A folder that does not exist gives an empty list, so this also works when no backup is
        // there.
        return QDir(home.filePath(home.supportFolder() + "/relink-backups"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    test::TempHome home;
    QStringList projects;
    QMap<QString, QByteArray> originalDigest;
    QStringList originalRows;
    QMap<QByteArray, QString> originalTree;
};

} // namespace

TEST_F(OrganizeAtScale, AnUndoWithCodexLockedHoldsBackOnlyTheProjectsWithCodexRowsAndTheNextGivesTheHomeBack)
{
    AgentRelinker relinker { AgentLocations(home.path()), test::noAgentRunning() };
    // Keeps the wait for the locked database short; the lock is held during the whole first undo,
    // so a longer wait would only slow the test.
    relinker.codexBusyTimeoutMs = 100;
    QList<OrganizeCandidate> candidates;
    for (const QString& path : std::as_const(projects))
        candidates.append({ path, false, std::nullopt, std::nullopt, false, false, {} });
    const auto outcome = OrganizeExecutor::execute(OrganizePlanner::plan(candidates, OrganizeLayout::flat,
                                                       home.filePath("Code"), {}, ShellReferences {}),
        relinker, setup());
    ASSERT_TRUE(outcome.failures.isEmpty());
    ASSERT_EQ(outcome.run.moves.size(), dozenProjects);
    // Shows that the move changed something the digest sees; without this the comparison at the
    // end could pass for nothing.
    ASSERT_NE(digest(), originalDigest);
    EXPECT_EQ(test::snapshotTree(home.filePath("Code/p01")), originalTree);

    // This connection stays open to the end: it holds the lock, releases it and reads the rows for
    // the last comparison.
    test::SQLiteFixture codex(home.filePath(test::codexDatabase));
    ASSERT_TRUE(codex.exec("BEGIN IMMEDIATE")); // Codex at work: its write lock, held by another connection
    const auto held = OrganizeExecutor::undo(outcome.run, relinker, setup());

    EXPECT_TRUE(held.failures.isEmpty());
    // A wait for the lock always ends busy here, so a project not held back never waited for it.
    QStringList heldBack;
    for (const OrganizeExecutor::HeldBack& record : held.heldBack) {
        heldBack.append(record.source);
        // The folder has moved back already; only the records in the database still wait.
        EXPECT_TRUE(record.folderBack);
        EXPECT_EQ(record.why, (AgentRelinker::HeldBack { "Codex is busy with its database", true }));
    }
    // The expected order runs from the last project to the first, against the order in which they
    // were moved.
    EXPECT_EQ(heldBack, QStringList({ project(6), project(5), project(2) }));
    EXPECT_EQ(held.moved, dozenProjects) << "every folder is back, those held back included";
    EXPECT_EQ(held.relinked, 0);
    ASSERT_TRUE(held.remaining.has_value());
    // Only the three held-back moves are left, so the next undo need not touch the nine that are
    // finished.
    EXPECT_EQ(held.remaining->moves.size(), 3);
    for (const QString& path : std::as_const(projects))
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(backups().size(), 3) << "the backups of what stayed wait for the next undo";

    // Releases the write lock; with it still held, the second undo would find the database busy
    // again.
    ASSERT_TRUE(codex.exec("COMMIT"));
    // Takes the remaining run and not the whole one, whose other moves are undone.
    const auto finished = OrganizeExecutor::undo(*held.remaining, relinker, setup());

    EXPECT_TRUE(finished.failures.isEmpty());
    EXPECT_TRUE(finished.heldBack.isEmpty());
    EXPECT_EQ(finished.moved, 0) << "their folders were back already";
    EXPECT_EQ(finished.relinked, 3);
    EXPECT_EQ(finished.remaining, std::nullopt);
    EXPECT_TRUE(backups().isEmpty());
    const auto now = digest();
    // Compares file by file so that a failure names the path; a file that is gone reads as an
    // empty value.
    for (auto it = originalDigest.begin(); it != originalDigest.end(); ++it)
        EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
    // Catches files the loop cannot see: those that are new since the start, and an originally
    // empty value whose path is gone.
    EXPECT_EQ(now.keys(), originalDigest.keys());
    EXPECT_EQ(codex.rows("SELECT id, cwd FROM threads ORDER BY id")
            + codex.rows("SELECT path FROM project_roots ORDER BY path"),
        originalRows);
    EXPECT_EQ(test::snapshotTree(project(1)), originalTree);
    EXPECT_EQ(test::everyKindGitStatus(project(1)), "");
}
