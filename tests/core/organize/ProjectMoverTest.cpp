/*
 * Exercises moving a project folder, undoing the move and relinking histories to a folder that has
 * already moved, on real folders in a temporary home. A move or relink returns a record, and undo
 * works from that record, so several tests edit it to imitate a crash. The hook that runs before
 * the rename lets tests change the disk after the checks have passed, or fail as a journal would.
 * Refusals arrive as exceptions whose exact messages are compared.
 */
#include "organize/ProjectMover.h"
#include "agents/AgentRelinker.h"
#include "organize/ProjectMoverError.h"
#include "support/AgentRecords.h"
#include "support/HoldingProcess.h"
#include "support/RelinkHome.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

class ProjectMoverTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Cutting the last path segment off the file's path leaves the project folder, "work/app"
        // in the home.
        source = home.writeFile("work/app/package.json", "{}").section('/', 0, -2);
        projects = home.makeDir("Code");
    }

    // Gives the message of a refused move, or no value when the move went through. In that case
    // the folder really has moved, so checks that follow in the same test would start from another
    // state.
    std::optional<QString> refusal(
        const QString& from, const QString& to, const ProcessLister::WorkingProcesses& processes = {})
    {
        try {
            ProjectMover::move(from, to, relinker, processes, projects);
        } catch (const ProjectMoverError& error) {
            return error.message();
        }
        return std::nullopt;
    }

    // The undo gets an empty process list, so a refusal seen here comes from the state of the disk
    // or the record.
    std::optional<QString> undoRefusal(const MoveRecord& record)
    {
        try {
            ProjectMover::undo(record, relinker, ProcessLister::WorkingProcesses {});
        } catch (const ProjectMoverError& error) {
            return error.message();
        }
        return std::nullopt;
    }

    // Must stay declared before the relinker, whose initializer reads the home's path; members are
    // built in order of declaration.
    test::TempHome home;
    AgentRelinker relinker { AgentLocations(home.path()), test::noAgentRunning() };
    QString source;
    QString projects;
};

} // namespace

// Several calls break more than one rule at once, and the message tells which check comes first.
// Reordering the checks in the mover changes these expectations.
TEST_F(ProjectMoverTest, RefusesInTheOrderOfItsChecks)
{
    home.makeSymlink("work/linked", source);
    home.writeFile("work/notes.txt");
    home.makeSymlink("work/filelink", home.filePath("work/notes.txt"));
    home.makeDir("Code/taken");
    const QString taken = projects + "/taken";

    EXPECT_EQ(refusal(home.filePath("work/gone"), projects + "/x"),
        home.filePath("work/gone") + " does not exist.");
    EXPECT_EQ(refusal(home.filePath("work/notes.txt"), projects + "/x"),
        home.filePath("work/notes.txt") + " does not exist.");
    // A link to a file is reported as missing rather than as a link, so the test for a folder
    // comes before the one for links.
    EXPECT_EQ(refusal(home.filePath("work/filelink"), projects + "/x"),
        home.filePath("work/filelink") + " does not exist.");
    EXPECT_EQ(refusal(home.filePath("work/linked"), projects + "/x"),
        home.filePath("work/linked") + " is a symbolic link.");
    // The same path on both sides counts as taken, not as a move into itself.
    EXPECT_EQ(refusal(source, source), source + " already exists.");
    // An agent is at work in the source as well, but the taken destination is reported first.
    EXPECT_EQ(refusal(source, taken, { { 1, "claude", source } }), taken + " already exists.");
    // This destination also lies outside the projects folder; the nesting is reported first.
    EXPECT_EQ(refusal(source, source + "/inner"), "Cannot move a folder into itself.");
    // On Linux /proc is a file system of its own, so a rename cannot reach it. It is also outside
    // the projects folder, which makes the disk check the earlier one.
    EXPECT_EQ(refusal(source, "/proc/organize/app"), "The destination is on another disk.");
    EXPECT_EQ(refusal(source, home.filePath("elsewhere/app")),
        home.filePath("elsewhere/app") + " is outside the projects folder.");
    EXPECT_EQ(refusal(source, projects + "/app", { { 1, "node", source + "/web" } }),
        "node is running inside " + source + ".");
    EXPECT_TRUE(QFileInfo::exists(source + "/package.json"));
}

TEST_F(ProjectMoverTest, ASiblingWhoseNameBeginsWithTheSourceIsNotInsideIt)
{
    // Calls the validation without a projects folder, since a move given one would refuse this
    // destination for lying outside it.
    EXPECT_NO_THROW(ProjectMover::validate(source, source + "-copy"));
}

TEST_F(ProjectMoverTest, MovesIntoNewFoldersAndUndoRemovesOnlyThoseLeftEmpty)
{
    const QString destination = projects + "/claude/web/app";
    const MoveRecord record = ProjectMover::move(source, destination, relinker, {}, projects);

    // The parents made by the move are listed outermost first. "Code" existed before and is not
    // among them, so undo has no claim on it.
    EXPECT_EQ(record.createdFolders, QStringList({ projects + "/claude", projects + "/claude/web" }));
    EXPECT_TRUE(record.movedFolder);
    EXPECT_FALSE(record.unfinished);
    EXPECT_TRUE(QFileInfo::exists(destination + "/package.json"));
    EXPECT_FALSE(QFileInfo::exists(source));

    // A new neighbour makes "claude" non-empty, while "claude/web" is empty once the project has
    // left it. Undo may remove only the second.
    home.writeFile("Code/claude/other/README.md");
    ProjectMover::undo(record, relinker, ProcessLister::WorkingProcesses {});
    EXPECT_TRUE(QFileInfo::exists(source + "/package.json"));
    EXPECT_FALSE(QFileInfo::exists(projects + "/claude/web"));
    EXPECT_TRUE(QFileInfo::exists(projects + "/claude/other/README.md"));
}

TEST_F(ProjectMoverTest, AFolderThatAppearsAtTheDestinationBeforeTheRenameIsNeverReplaced)
{
    const QString destination = projects + "/new/app";
    ProjectMover::Hooks hooks;
    // The destination was free when it was checked, so only a rename that refuses to replace an
    // existing folder can still stop the move. Even an empty folder must not be replaced.
    hooks.beforeRename = [&](const MoveRecord&) { QDir().mkpath(destination); };
    try {
        ProjectMover::move(source, destination, relinker, {}, projects, hooks);
        FAIL() << "moved over a folder";
    } catch (const ProjectMoverError& error) {
        EXPECT_EQ(error.message(), destination + " already exists.");
    }
    EXPECT_TRUE(QFileInfo::exists(source + "/package.json"));
    EXPECT_TRUE(QDir(destination).isEmpty());
}

TEST_F(ProjectMoverTest, AFailedJournalBeforeTheRenameMovesNothingAndLeavesNoFolders)
{
    ProjectMover::Hooks hooks;
    // Stands for a journal that could not store the record. The exception has to reach the caller,
    // with both new parents "a" and "a/b" gone.
    hooks.beforeRename = [](const MoveRecord&) { throw ProjectMoverError("journal refused"); };
    EXPECT_THROW(
        ProjectMover::move(source, projects + "/a/b/app", relinker, {}, projects, hooks), ProjectMoverError);
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_FALSE(QFileInfo::exists(projects + "/a"));
}

// What another process does between the checks and the rename, and the folder then named as replaced.
struct SwapCase {
    const char* name;
    const char* moved; // renamed aside
    const char* putInItsPlace; // "link:<target>" or "folder"
};

class ProjectMoverSwapTest : public ProjectMoverTest, public testing::WithParamInterface<SwapCase> { };

TEST_P(ProjectMoverSwapTest, AFolderReplacedAfterTheChecksFailsTheMoveAndNothingMoves)
{
    const QString outside = home.makeDir("outside");
    const QString swapped = home.filePath(GetParam().moved);
    ProjectMover::Hooks hooks;
    // An ASSERT in this lambda leaves only the lambda, so the move would carry on after a failed
    // swap; the checks further down then decide.
    hooks.beforeRename = [&](const MoveRecord&) {
        ASSERT_TRUE(QDir().rename(swapped, swapped + "-aside"));
        const QString put = GetParam().putInItsPlace;
        // The text after the five characters of "link:" is a path relative to the home.
        if (put.startsWith("link:"))
            ASSERT_TRUE(QFile::link(home.filePath(put.mid(5)), swapped));
        else
            ASSERT_TRUE(QDir().mkdir(swapped));
    };
    const QString before = swapped + "-aside";
    try {
        ProjectMover::move(source, projects + "/acme/app", relinker, {}, projects, hooks);
        FAIL() << "moved through a swapped folder";
    } catch (const ProjectMoverError& error) {
        EXPECT_EQ(error.message(), swapped + " was replaced after it was checked, so nothing was moved.");
    }
    EXPECT_TRUE(QDir(outside).isEmpty());
    // The project is found under "work-aside" when its parent was swapped, and at its usual path
    // when the projects folder was.
    EXPECT_TRUE(QFileInfo::exists(home.filePath("work-aside/app/package.json"))
        || QFileInfo::exists(source + "/package.json"));
    EXPECT_FALSE(QFileInfo::exists(before + "/acme")) << "no folder made in the projects folder";
    EXPECT_FALSE(QFileInfo::exists(projects + "/acme"));
}

// The link to "work-aside" leads to the very folder that was checked, and is refused all the same:
// a path that now goes through a link counts as replaced.
INSTANTIATE_TEST_SUITE_P(ProjectMover, ProjectMoverSwapTest,
    testing::Values(SwapCase { "projects folder becomes a link outside", "Code", "link:outside" },
        SwapCase { "projects folder becomes another folder", "Code", "folder" },
        SwapCase { "source's folder becomes a link to itself", "work", "link:work-aside" },
        SwapCase { "source's folder becomes a link outside", "work", "link:outside" }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST_F(ProjectMoverTest, UndoRefusesWhenTheFolderIsGoneOrItsOldPlaceIsTaken)
{
    const QString destination = projects + "/app";
    const MoveRecord record = ProjectMover::move(source, destination, relinker, {}, projects);

    home.makeDir("work/app");
    EXPECT_EQ(undoRefusal(record), "Something now exists at " + source + ".");
    // Clears the first obstacle, so that the second refusal can only come from the missing
    // destination.
    QDir(source).removeRecursively();
    QDir(destination).removeRecursively();
    EXPECT_EQ(undoRefusal(record), destination + " is no longer there.");
}

TEST_F(ProjectMoverTest, AnUnfinishedRecordMovesTheFolderBackOnlyWhenItHadMoved)
{
    const QString destination = projects + "/g/app";
    MoveRecord record = ProjectMover::move(source, destination, relinker, {}, projects);
    // Imitates a crash after the rename but before the record was marked as finished.
    record.unfinished = true;
    ProjectMover::undo(record, relinker, ProcessLister::WorkingProcesses {});
    EXPECT_TRUE(QFileInfo::exists(source + "/package.json"));
    EXPECT_FALSE(QFileInfo::exists(projects + "/g"));

    // Now the project is at its old place and only the new parent exists, as after a crash before
    // the rename. The same record must fit both states, so undo has to look at the disk.
    home.makeDir("Code/g");
    EXPECT_EQ(undoRefusal(record), std::nullopt); // the folder never left: only the empty parent goes
    EXPECT_TRUE(QFileInfo::exists(source + "/package.json"));
    EXPECT_FALSE(QFileInfo::exists(projects + "/g"));
}

TEST_F(ProjectMoverTest, ARelinkOnlyRecordNeedsTheOldPathGoneAndTheNewOneThere)
{
    const QString moved = home.makeDir("elsewhere/app");
    const auto relinkRefusal = [&](const QString& from, const QString& to) -> std::optional<QString> {
        try {
            ProjectMover::relink(from, to, relinker);
        } catch (const ProjectMoverError& error) {
            return error.message();
        }
        return std::nullopt;
    };
    // Both paths are wrong here, and the old one that still exists is reported first.
    EXPECT_EQ(relinkRefusal(source, home.filePath("missing")), source + " still exists; move it instead.");
    EXPECT_EQ(relinkRefusal(home.filePath("gone"), home.filePath("missing")),
        home.filePath("missing") + " does not exist.");

    const MoveRecord record = ProjectMover::relink(home.filePath("gone"), moved, relinker);
    EXPECT_FALSE(record.movedFolder);
    EXPECT_TRUE(record.createdFolders.isEmpty());
    // Undoing a record that moved no folder needs nothing at the new path, whereas a moved project
    // that is gone makes undo refuse.
    QDir(moved).removeRecursively();
    EXPECT_EQ(undoRefusal(record), std::nullopt);
}

TEST_F(ProjectMoverTest, ARelinkOnlyRecordIsHandedOverUnfinishedBeforeTheFirstRewrite)
{
    const QString moved = home.makeDir("elsewhere/app");
    const QString gone = home.filePath("gone");
    // Histories lie in a folder whose name is derived from the project's path, and their lines
    // name that path too.
    const QString oldHistory = test::writeLines(
        home.filePath(".claude/projects/" + AgentRelinker::claudeProjectKey(gone) + "/s.jsonl"),
        { test::cwdLine(gone) });
    ProjectMover::Hooks hooks;
    std::optional<MoveRecord> journaled;
    // The hook also runs for a relink, where no folder is renamed: it comes before the first
    // history is touched, so a crash midway leaves a record to undo from.
    hooks.beforeRename = [&](const MoveRecord& record) {
        journaled = record;
        EXPECT_TRUE(QFileInfo::exists(oldHistory)) << "nothing is rewritten before the record is kept";
    };
    const MoveRecord record = ProjectMover::relink(gone, moved, relinker, hooks);
    ASSERT_TRUE(journaled);
    EXPECT_TRUE(journaled->unfinished);
    EXPECT_FALSE(journaled->movedFolder);
    EXPECT_FALSE(record.unfinished);
    EXPECT_EQ(record.relink.claudeHistoryFolders, 1);

    // Another old path is used because the history of the first has already been handed to the new
    // one.
    hooks.beforeRename = [](const MoveRecord&) { throw ProjectMoverError("journal full"); };
    EXPECT_THROW(ProjectMover::relink(home.filePath("gone2"), moved, relinker, hooks), ProjectMoverError);
}

TEST_F(ProjectMoverTest, AnUnfinishedRelinkOnlyRecordPointsTheNewPathsHistoryBackInFull)
{
    const QString moved = home.makeDir("elsewhere/app");
    const QString gone = home.filePath("gone");
    const QString key = AgentRelinker::claudeProjectKey(gone);
    test::writeLines(home.filePath(".claude/projects/" + key + "/s.jsonl"), { test::cwdLine(gone) });
    MoveRecord record = ProjectMover::relink(gone, moved, relinker);
    // Proves that the relink took the old history folder away; otherwise the last check would pass
    // without undo doing anything.
    ASSERT_FALSE(QFileInfo::exists(home.filePath(".claude/projects/" + key)));
    // As a crash would have left it: the history rewritten, the journal still saying unfinished.
    record.relink = {};
    record.unfinished = true;
    // With the relink details emptied, undo has to find the history to restore from the record's
    // two paths.
    ProjectMover::undo(record, relinker, ProcessLister::WorkingProcesses {});
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".claude/projects/" + key + "/s.jsonl")));
}

// The kernel names a working folder by where it really is; Organize names folders through the home it was
// given, which may be reached through a link (/home on another disk, autofs). A shell at work is seen
// either way, by the move and by its undo.
TEST(ProjectMoverThroughALinkedHome, NeitherTheMoveNorItsUndoGoesFromUnderAShell)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Resolved first, so that the link made below is the only difference between the two spellings
    // of the home.
    const QString real = QDir(root.path()).canonicalPath() + "/disk/home";
    ASSERT_TRUE(QDir().mkpath(real + "/Desktop/old-api/src"));
    ASSERT_TRUE(QDir().mkpath(real + "/Code"));
    ASSERT_TRUE(QFile::link(real, root.filePath("home")));
    const QString source = root.filePath("home/Desktop/old-api");
    const QString destination = root.filePath("home/Code/old-api");
    const AgentRelinker relinker { AgentLocations(root.filePath("home")), test::noAgentRunning() };
    // Takes a new listing at each call, since the shells come and go between the steps. EXPECT is
    // used because ASSERT cannot return from a lambda that yields a value.
    const auto workingNow = [] {
        const std::optional<ProcessLister::WorkingProcesses> processes = ProcessLister::workingProcesses();
        EXPECT_TRUE(processes.has_value());
        return processes.value_or(ProcessLister::WorkingProcesses {});
    };

    {
        test::HoldingProcess shell("bash", real + "/Desktop/old-api/src");
        ASSERT_TRUE(shell.isRunning());
        try {
            ProjectMover::move(source, destination, relinker, workingNow(), root.filePath("home/Code"));
            ADD_FAILURE() << "moved from under the shell";
        } catch (const ProjectMoverError& error) {
            EXPECT_EQ(error.message(), "a terminal is running inside " + source + ".");
        }
    }
    // The steps below need the project at its old place, so the test stops here if the refused
    // move took it away.
    ASSERT_TRUE(QFileInfo::exists(real + "/Desktop/old-api/src"));

    const MoveRecord record
        = ProjectMover::move(source, destination, relinker, workingNow(), root.filePath("home/Code"));
    test::HoldingProcess shell("bash", real + "/Code/old-api/src");
    ASSERT_TRUE(shell.isRunning());
    // A busy folder does not make undo throw as a move does: it returns normally, leaves the
    // folder where it is and gives the reason in the result.
    const ProjectMover::Undone undone = ProjectMover::undo(record, relinker, workingNow());
    EXPECT_FALSE(undone.movedBack);
    ASSERT_TRUE(undone.heldBack);
    EXPECT_EQ(undone.heldBack->reason, "a terminal is running inside " + destination);
    EXPECT_TRUE(QFileInfo::exists(real + "/Code/old-api/src"));
}
