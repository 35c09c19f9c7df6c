/*
 * Checks how the history folders below .claude/projects follow a project to its new path. A
 * folder's name is a key computed from the path, so a move renames the folder, or merges it into
 * one that already has the new name. A real run lists its moves in a RelinkReport and enters the
 * new folder names in a ledger file; attemptUndoRelink later works from that same report. Because
 * different paths can give the same key, several cases turn on whose sessions a folder holds and
 * in which order folders move.
 */
#include "agents/AgentRelinker.h"
#include "agents/ClaudeFolderLedger.h"
#include "support/AgentPrinters.h"
#include "support/AgentRecords.h"
#include "support/RelinkHome.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeDigest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vellumtide;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

class HistoryFoldersTest : public testing::Test {
protected:
    // The key is not unique: app-beta and app/beta below the same parent give one folder name, so
    // the name alone does not tell whose history a folder holds.
    static QString key(const QString& path) { return AgentRelinker::claudeProjectKey(path); }
    QString folder(const QString& path) const { return home.filePath(".claude/projects/" + key(path)); }
    // Writes a session whose recorded working directory is cwd. With historyOf set, the file lands
    // in the folder of that other path instead, which makes a folder with sessions of mixed
    // origin.
    QString session(const QString& cwd, const QString& id, const QString& historyOf = {}) const
    {
        return test::writeLines(folder(historyOf.isEmpty() ? cwd : historyOf) + "/" + id + ".jsonl",
            { test::summaryLine(), test::cwdLine(cwd) });
    }
    QStringList entries(const QString& path) const
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    ClaudeFolderLedger::Map ledger() const
    {
        return ClaudeFolderLedger { relinker.locations.claudeFolderLedger }.load();
    }
    RelinkReport step(const QString& from, const QString& to, bool previewOnly = false) const
    {
        return relinker.relinkClaudeHistoryFolders(from, to, previewOnly);
    }

    test::TempHome home;
    // Neither project folder is created here; a test that depends on one being on disk makes it
    // itself.
    QString app = home.filePath("app");
    QString moved = home.filePath("Code/app");
    AgentRelinker relinker { AgentLocations(home.path()), test::noAgentRunning() };
};

} // namespace

TEST_F(HistoryFoldersTest, WithoutAProjectsFolderNothingIsReportedOrWritten)
{
    EXPECT_EQ(step(app, moved), RelinkReport());
    EXPECT_FALSE(QFileInfo::exists(relinker.locations.claudeFolderLedger));
}

TEST_F(HistoryFoldersTest, TheProjectsOwnFolderMovesWholeAndTheLedgerFollows)
{
    session(app, "s1");

    const RelinkReport report = step(app, moved);

    // The fields are old key, new key, old path, new path and moved items; nullopt in the last one
    // means that the folder was renamed whole.
    EXPECT_EQ(report.claudeFolderMoves,
        (QList<ClaudeFolderMove> { { key(app), key(moved), app, moved, std::nullopt } }));
    EXPECT_EQ(report.claudeHistoryFolders, 1);
    EXPECT_THAT(entries(folder(moved)), ElementsAre("s1.jsonl"));
    EXPECT_FALSE(QFileInfo::exists(folder(app)));
    EXPECT_EQ(ledger(), (ClaudeFolderLedger::Map { { key(moved), moved } }));
}

TEST_F(HistoryFoldersTest, SiblingHistoryStaysEvenWhereTheProjectHasASubfolderOfItsName)
{
    // Its key starts with the key of app, so by name this folder could belong to a subfolder of
    // app; only the directory recorded in the session tells otherwise.
    session(home.filePath("app-beta"), "s1");
    home.makeDir("Code/app/src");

    EXPECT_EQ(step(app, moved), RelinkReport());
    EXPECT_FALSE(QFileInfo::exists(relinker.locations.claudeFolderLedger));

    // Now the folder name is also that of /app/beta, which has no sessions: the sibling's stay.
    home.makeDir("Code/app/beta");
    EXPECT_EQ(step(app, moved), RelinkReport());
    session(app + "/beta", "s2");
    const RelinkReport report = step(app, moved);
    // Both sessions now lie in one folder, so the move lists s2.jsonl as its only item and
    // s1.jsonl stays behind.
    EXPECT_EQ(report.claudeFolderMoves,
        (QList<ClaudeFolderMove> { { key(app + "/beta"), key(moved + "/beta"), app + "/beta", moved + "/beta",
            QStringList { "s2.jsonl" } } }));
    EXPECT_THAT(entries(folder(app + "/beta")), ElementsAre("s1.jsonl"));
}

TEST_F(HistoryFoldersTest, HistoryOfAGoneSubfolderIsPlacedByItsNewestSession)
{
    home.makeDir("Code/app");
    session(app + "/web", "s2");
    // This session shares the folder but names another directory. Its fixed older time leaves s2
    // as the newest, so the folder counts as that of app/web and moves whole, this file included.
    test::setModified(
        session(home.filePath("elsewhere"), "old", app + "/web"), test::utc("2026-01-01T00:00:00Z"));

    const RelinkReport report = step(app, moved);

    EXPECT_EQ(report.claudeFolderMoves,
        (QList<ClaudeFolderMove> {
            { key(app + "/web"), key(moved + "/web"), app + "/web", moved + "/web", std::nullopt } }));
}

TEST_F(HistoryFoldersTest, MergingKeepsBothCopiesOfAClashAndListsWhatMoved)
{
    session(app, "same");
    session(app, "mine");
    home.writeFile(".claude/projects/" + key(app) + "/todos/a.json", "[]");
    session(moved, "same");
    home.writeFile(".claude/projects/" + key(moved) + "/todos/b.json", "[]");

    const RelinkReport report = step(app, moved);

    ASSERT_EQ(report.claudeFolderMoves.size(), 1);
    EXPECT_THAT(
        *report.claudeFolderMoves.first().movedItems, UnorderedElementsAre("mine.jsonl", "todos/a.json"));
    EXPECT_EQ(report.claudeHistoryFolders, 1);
    EXPECT_THAT(report.warnings,
        ElementsAre(
            "Kept both copies of Claude Code file same.jsonl; the old one stays in " + key(app) + "."));
    EXPECT_THAT(entries(folder(app)), ElementsAre("same.jsonl"));
    EXPECT_THAT(entries(folder(moved) + "/todos"), ElementsAre("a.json", "b.json"));
}

TEST_F(HistoryFoldersTest, MergingNeverFollowsALinkOutOfTheProjectsFolder)
{
    const QString outside = home.makeDir("outside");
    session(app, "s1");
    home.writeFile(".claude/projects/" + key(app) + "/todos/a.json", "[]");
    home.makeDir(".claude/projects/" + key(moved));
    home.makeSymlink(".claude/projects/" + key(moved) + "/todos", outside);

    const RelinkReport report = step(app, moved);

    EXPECT_THAT(*report.claudeFolderMoves.first().movedItems, ElementsAre("s1.jsonl"));
    EXPECT_THAT(report.warnings,
        ElementsAre("Kept both copies of Claude Code file todos; the old one stays in " + key(app) + "."));
    EXPECT_TRUE(entries(outside).isEmpty());
}

TEST_F(HistoryFoldersTest, AParentMovesOnlyAfterTheChildFolderItWouldLandIn)
{
    // /h/app renamed by hand to /h/app-web: the new name of /h/app is the old name of /h/app/web.
    const QString renamed = home.filePath("app-web");
    home.makeDir("app-web/web");
    session(app, "parent");
    session(app + "/web", "child");

    // If the parent went first, parent.jsonl would be merged into the folder that still holds
    // child.jsonl, and the two histories could no longer be told apart by folder. The list below
    // therefore has the child first.
    const RelinkReport report = step(app, renamed);

    EXPECT_EQ(report.claudeFolderMoves,
        (QList<ClaudeFolderMove> {
            { key(app + "/web"), key(renamed + "/web"), app + "/web", renamed + "/web", std::nullopt },
            { key(app), key(renamed), app, renamed, std::nullopt } }));
    EXPECT_THAT(entries(folder(renamed)), ElementsAre("parent.jsonl"));
    EXPECT_THAT(entries(folder(renamed + "/web")), ElementsAre("child.jsonl"));

    // Going back, the parent has to leave the shared name before the child can return to it.
    EXPECT_EQ(relinker.attemptUndoRelink(report, app, renamed).report.claudeHistoryFolders, 2);
    EXPECT_THAT(entries(folder(app)), ElementsAre("parent.jsonl"));
    EXPECT_THAT(entries(folder(app + "/web")), ElementsAre("child.jsonl"));
}

TEST_F(HistoryFoldersTest, AMergeThatFailsHalfWayRecordsWhatItMoved)
{
    // The one item whose new path outgrows the system's limit on path length fails to move.
    const QString from = "/a";
    const QString to = "/" + QString(190, 'b');
    session(from, "first");
    QString chain = folder(from);
    QString targetChain = folder(to);
    const qsizetype chainLength = 3870; // its copy in the target stays below 4096, the leaf's does not
    // Builds nested folders up to about 3870 characters, in names of at most 200 to stay within
    // the limit for one name. The key of to is 189 characters longer than that of from, so the
    // copied chain comes to about 4059 characters, while the leaf grows from 4094 to 4283.
    while (chainLength - chain.size() > 1) {
        const QString level = "/" + QString(std::min<qsizetype>(200, chainLength - chain.size() - 1), 'z');
        chain += level;
        targetChain += level;
    }
    // The target chain has to exist beforehand. Otherwise its topmost folder could be renamed in
    // one go, with a short path, and the merge would never reach the leaf.
    ASSERT_TRUE(QDir().mkpath(targetChain));
    const QString leaf = chain + "/" + QString(4093 - chain.size(), 'f');
    home.writeFile(QDir(home.path()).relativeFilePath(leaf), "{}");
    ASSERT_TRUE(QFileInfo::exists(leaf));

    const RelinkReport report = step(from, to);

    // The folder does not count as moved, yet the report lists first.jsonl so that the undo can
    // bring it back.
    EXPECT_EQ(report.claudeHistoryFolders, 0);
    ASSERT_EQ(report.warnings.size(), 1);
    EXPECT_TRUE(report.warnings.first().startsWith("Claude Code history for " + to + ": "));
    EXPECT_EQ(report.claudeFolderMoves,
        (QList<ClaudeFolderMove> { { key(from), key(to), from, to, QStringList { "first.jsonl" } } }));
    EXPECT_EQ(relinker.attemptUndoRelink(report, from, to).report.claudeHistoryFolders, 1);
    EXPECT_TRUE(QFileInfo::exists(folder(from) + "/first.jsonl"));
}

TEST_F(HistoryFoldersTest, NewNamesOfAtMost200CharactersMove)
{
    // With the leading slash this path and its key have 200 characters, the longest that moves;
    // tooLong has 201.
    const QString fits = "/" + QString(199, 'a');
    const QString tooLong = "/" + QString(200, 'b');
    home.makeDir("app/x");
    session(app, "s1");
    const QString tooLongWarning
        = "Claude Code history for " + tooLong + " was not moved: the path is too long.";

    EXPECT_EQ(step(app, tooLong, true), [&] {
        RelinkReport r;
        r.warnings = { tooLongWarning };
        return r;
    }());
    EXPECT_EQ(step(app, tooLong).warnings, QStringList { tooLongWarning });
    EXPECT_EQ(step(app, fits).claudeHistoryFolders, 1);
    EXPECT_EQ(key(fits).size(), 200);
}

TEST_F(HistoryFoldersTest, PreviewCountsButMovesAndRecordsNothing)
{
    session(app, "s1");
    const auto before = test::treeDigest(home.path());

    const RelinkReport preview = step(app, moved, true);

    EXPECT_EQ(preview.claudeHistoryFolders, 1);
    EXPECT_TRUE(preview.claudeFolderMoves.isEmpty());
    EXPECT_EQ(test::treeDigest(home.path()), before);
}

TEST_F(HistoryFoldersTest, UndoMergesIntoAReappearedFolderAndWarnsForAVanishedOne)
{
    session(app, "s1");
    session(app + "/web", "s2");
    home.makeDir("Code/app/web");
    const RelinkReport report = relinker.relink(app, moved);
    session(app, "new-at-old-place");
    session(app, "s1"); // Claude wrote the same session again at the old place
    QDir(folder(moved + "/web")).removeRecursively();

    const RelinkReport undo = relinker.attemptUndoRelink(report, app, moved).report;

    // Only the folder of app counts. The one for app/web is gone from its new place and gives the
    // first warning; s1.jsonl now exists on both sides and gives the second.
    EXPECT_EQ(undo.claudeHistoryFolders, 1);
    ASSERT_EQ(undo.warnings.size(), 2);
    EXPECT_TRUE(undo.warnings[0].startsWith("Claude Code history " + key(moved + "/web") + ": "));
    EXPECT_EQ(undo.warnings[1],
        "Kept both copies of Claude Code file s1.jsonl; the newer one stays in " + key(moved) + ".");
    EXPECT_THAT(entries(folder(app)), ElementsAre("new-at-old-place.jsonl", "s1.jsonl"));
    EXPECT_THAT(entries(folder(moved)), ElementsAre("s1.jsonl"));
    // The move not taken back keeps its entry, and so does the folder still holding a clash.
    EXPECT_EQ(ledger(),
        (ClaudeFolderLedger::Map {
            { key(moved + "/web"), moved + "/web" }, { key(moved), moved }, { key(app), app } }));
}

// "my_app" and "my-app" share one history folder name: moving one takes only its own sessions along.
TEST_F(HistoryFoldersTest, AFolderSharedByTwoPathsGivesUpOnlyTheMovedPathsSessions)
{
    const QString underscored = home.filePath("Code/my_app");
    const QString dashed = home.filePath("Code/my-app");
    const QString renamed = home.filePath("Code/renamed");
    ASSERT_EQ(key(underscored), key(dashed));
    session(underscored, "s1");
    // Files in a folder named after the session id belong to that session and must travel with
    // s1.jsonl.
    test::writeLines(folder(underscored) + "/s1/subagents/a.jsonl", { test::summaryLine() });
    session(dashed, "s2");
    ClaudeFolderLedger { relinker.locations.claudeFolderLedger }.update(
        [&](ClaudeFolderLedger::Map& map) { map.insert(key(dashed), dashed); });
    const auto before = test::treeDigest(home.path() + "/.claude");

    const RelinkReport report = relinker.relink(underscored, renamed);

    EXPECT_EQ(report.claudeHistoryFolders, 1);
    EXPECT_THAT(entries(folder(dashed)), ElementsAre("s2.jsonl"));
    EXPECT_THAT(entries(folder(renamed)), ElementsAre("s1", "s1.jsonl"));
    EXPECT_EQ(ledger(), (ClaudeFolderLedger::Map { { key(dashed), dashed }, { key(renamed), renamed } }));

    relinker.attemptUndoRelink(report, underscored, renamed);
    EXPECT_EQ(test::treeDigest(home.path() + "/.claude"), before);
    EXPECT_EQ(ledger(), (ClaudeFolderLedger::Map { { key(dashed), dashed } }));
}

struct UnsafeMove {
    const char* name;
    ClaudeFolderMove move;
};

class UnsafeRecordedMoveTest : public HistoryFoldersTest, public testing::WithParamInterface<UnsafeMove> { };

TEST_P(UnsafeRecordedMoveTest, IsNotTakenBack)
{
    home.writeFile(".claude/projects/-new/inside/file.jsonl", "{}");
    // Both folders exist, so the record itself has to be the ground for refusal and not a missing
    // folder.
    home.makeDir(".claude/projects/-old");
    home.makeSymlink(".claude/projects/-new/link", home.makeDir("outside"));
    home.writeFile("outside/secret", "x");
    const auto before = test::treeDigest(home.path());
    RelinkReport report;
    report.claudeFolderMoves = { GetParam().move };

    const RelinkReport undo = relinker.attemptUndoRelink(report, app, moved).report;

    EXPECT_EQ(undo.claudeHistoryFolders, 0);
    EXPECT_EQ(undo.warnings.size(), 1);
    EXPECT_EQ(test::treeDigest(home.path()), before);
}

// The first three cases have bad folder names, the others bad items. Several would resolve to
// something real: ../../outside leads from .claude/projects to the outside folder in the home, and
// inside//file.jsonl names an existing file, so checking for existence is not enough. The item
// link/secret looks plain and leaves the folder only through the symbolic link.
INSTANTIATE_TEST_SUITE_P(AgentRelinker, UnsafeRecordedMoveTest,
    testing::Values(
        UnsafeMove { "parent folder as the new name", { "-old", "..", "/a", "/b", std::nullopt } },
        UnsafeMove { "empty new name", { "-old", "", "/a", "/b", std::nullopt } },
        UnsafeMove { "path as the old name", { "../../outside", "-new", "/a", "/b", std::nullopt } },
        UnsafeMove {
            "item climbing out", { "-old", "-new", "/a", "/b", QStringList { "../../../outside" } } },
        UnsafeMove { "absolute item", { "-old", "-new", "/a", "/b", QStringList { "/etc/hostname" } } },
        UnsafeMove { "item with an empty segment",
            { "-old", "-new", "/a", "/b", QStringList { "inside//file.jsonl" } } },
        UnsafeMove { "item behind a link", { "-old", "-new", "/a", "/b", QStringList { "link/secret" } } }),
    [](const auto& info) { return test::caseName(info.param.name); });
