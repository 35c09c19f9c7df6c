/*
 * Checks that a git repository and its linked worktree keep working when OrganizeExecutor moves
 * either or both of them, and again when its undo brings them back. The fixture builds both
 * folders with the real git. The moving tests turn a folder into an entry with ready(), pass it to
 * execute(), and then mostly give the resulting run to undo(), with the relinker and setup
 * inherited from the base fixture. Success is judged by asking git in both folders. The last two
 * tests corrupt the worktree's .git link file to reach the failure paths of the move and of the
 * undo.
 */
#include "core/organize/OrganizeRunHome.h"
#include "organize/WorktreeLinks.h"
#include "support/GitRepoBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

// ~/src/api with a linked worktree ~/src/api-hotfix holding uncommitted work, made by the real git; moves
// go through the executor as a run does, and back through its undo.
class WorktreeMoveTest : public test::OrganizeRunHome {
protected:
    void SetUp() override
    {
        OrganizeRunHome::SetUp();
        repo.write("README.md", "api\n").commit();
        api = home.filePath("src/api");
        hotfix = home.filePath("src/api-hotfix");
        // QDir::rename does not create missing parent folders, so src has to exist before the
        // repository is renamed into it.
        ASSERT_TRUE(QDir().mkpath(home.filePath("src")));
        // The rename comes before "worktree add" because git by default records absolute paths
        // between a repository and its worktrees, and a later rename would leave them stale. From
        // here on repo.path() no longer names the folder, so the tests use api.
        ASSERT_TRUE(QDir().rename(repo.path(), api));
        const test::GitRun added = test::gitIn(api, { "worktree", "add", "-b", "hotfix", hotfix });
        ASSERT_EQ(added.exitCode, 0) << added.errors.toStdString();
        QFile work(hotfix + "/fix.txt");
        ASSERT_TRUE(work.open(QIODevice::WriteOnly));
        work.write("uncommitted\n");
    }

    // git answers in both folders, and the repository lists the worktree where it lies.
    void expectLinked(const QString& main, const QString& worktree)
    {
        // In a linked worktree .git is a file naming a folder inside the repository, so this
        // command fails when that link points to a place that is gone.
        const test::GitRun status = test::gitIn(worktree, { "status", "--porcelain" });
        EXPECT_EQ(status.exitCode, 0) << status.errors.toStdString();
        EXPECT_EQ(status.output, "?? fix.txt\n");
        EXPECT_EQ(test::gitIn(main, { "status", "--porcelain" }).exitCode, 0);
        const QString list = test::gitIn(main, { "worktree", "list", "--porcelain" }).output;
        // The closing newline makes the whole path count: a listed worktree whose path merely
        // starts with the expected one does not match.
        EXPECT_TRUE(list.contains("worktree " + worktree + "\n")) << list.toStdString();
        // Git calls a worktree prunable when the repository's record of it leads nowhere, so this
        // tests the link in the other direction from the status call.
        EXPECT_FALSE(list.contains("prunable")) << list.toStdString();
    }

    test::GitRepoBuilder repo;
    QString api;
    QString hotfix;
};

} // namespace

// Both folders lead to the same repository, while others() leaves out the folder that was asked
// about: from api it gives hotfix, from hotfix it gives api. A folder outside git has no group at
// all.
TEST_F(WorktreeMoveTest, EachSideCanBeReadAsOneGroup)
{
    const std::optional<WorktreeLinks::Group> fromMain = WorktreeLinks::of(api);
    ASSERT_TRUE(fromMain);
    EXPECT_EQ(fromMain->repository, api);
    EXPECT_EQ(fromMain->others(), QStringList { hotfix });
    const std::optional<WorktreeLinks::Group> fromWorktree = WorktreeLinks::of(hotfix);
    ASSERT_TRUE(fromWorktree);
    EXPECT_EQ(fromWorktree->repository, api);
    EXPECT_EQ(fromWorktree->others(), QStringList { api });
    EXPECT_EQ(WorktreeLinks::of(home.makeDir("plain")), std::nullopt);
}

TEST_F(WorktreeMoveTest, MovingTheRepositoryOrTheWorktreeKeepsGitWorkingInBothAndSoDoesTheUndo)
{
    const struct {
        const char* moved;
        QString source;
    } sides[] = { { "the repository", api }, { "the worktree", hotfix } };
    // Both rounds share one fixture, so the second starts from whatever the first undo left. An
    // incomplete undo of the repository would also spoil the worktree's round.
    for (const auto& side : sides) {
        SCOPED_TRACE(side.moved);
        const OrganizeEntry entry = ready(side.source);
        const auto outcome = OrganizeExecutor::execute({ entry }, relinker, setup);
        // The streamed message is evaluated only when the assertion fails, so constFirst() is not
        // called on an empty list.
        ASSERT_TRUE(outcome.failures.isEmpty()) << outcome.failures.constFirst().message.toStdString();
        ASSERT_EQ(outcome.run.moves.size(), 1);
        // Only the moved side has a new path. The other is looked up where SetUp put it, which
        // shows that the link was mended from a folder that stayed in place.
        const bool mainMoved = side.source == api;
        expectLinked(mainMoved ? entry.destination() : api, mainMoved ? hotfix : entry.destination());

        const auto undone = OrganizeExecutor::undo(outcome.run, relinker, setup);
        EXPECT_TRUE(undone.failures.isEmpty()) << undone.failures.constFirst().message.toStdString();
        EXPECT_EQ(undone.moved, 1);
        expectLinked(api, hotfix);
    }
}

// With both ends moving, mending against either old path would leave a dead link: each side has to
// end up naming the other's destination, and after the undo the other's first place.
TEST_F(WorktreeMoveTest, BothSidesMovedInOneRunStayLinkedAndComeBackLinked)
{
    const OrganizeEntry main = ready(api);
    const OrganizeEntry worktree = ready(hotfix);
    const auto outcome = OrganizeExecutor::execute({ main, worktree }, relinker, setup);
    ASSERT_TRUE(outcome.failures.isEmpty()) << outcome.failures.constFirst().message.toStdString();
    expectLinked(main.destination(), worktree.destination());
    const auto undone = OrganizeExecutor::undo(outcome.run, relinker, setup);
    EXPECT_TRUE(undone.failures.isEmpty());
    EXPECT_EQ(undone.moved, 2);
    expectLinked(api, hotfix);
}

// Another program rewrites the worktree's link while the move runs, so git can't mend it: the folder
// goes back, nothing stays journaled, and the failure says why.
TEST_F(WorktreeMoveTest, AMoveGitCannotMendIsTakenBackAndSaid)
{
    const OrganizeEntry entry = ready(api);
    QByteArray original;
    // The hook swaps the link's content for a repository path that does not exist and keeps the
    // old bytes in original, so that the test can put them back at the end.
    setup.hooks.beforeRename = [&](const MoveRecord&) {
        QFile link(hotfix + "/.git");
        ASSERT_TRUE(link.open(QIODevice::ReadWrite));
        original = link.readAll();
        link.resize(0);
        link.write("gitdir: " + QFile::encodeName(home.filePath("elsewhere/.git/worktrees/unknown")) + "\n");
    };
    const auto outcome = OrganizeExecutor::execute({ entry }, relinker, setup);

    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures.constFirst().message.contains("so it was moved back to " + api))
        << outcome.failures.constFirst().message.toStdString();
    EXPECT_TRUE(outcome.run.moves.isEmpty());
    EXPECT_TRUE(QFileInfo(api + "/.git").isDir());
    EXPECT_FALSE(QFileInfo::exists(entry.destination()));
    EXPECT_FALSE(QFileInfo::exists(code + "/other"));
    EXPECT_TRUE(setup.journal.load().runs.isEmpty());
    // Putting the link back shows that the repository itself returned intact: with the worktree's
    // own file restored, git must work in both folders again. The explicit close gets the bytes to
    // disk before git reads them.
    QFile link(hotfix + "/.git");
    ASSERT_TRUE(link.open(QIODevice::WriteOnly | QIODevice::Truncate));
    link.write(original);
    link.close();
    expectLinked(api, hotfix);
}

// An undo can't go back on an undo: the folder stays back where it was and the failure says what to run.
TEST_F(WorktreeMoveTest, AnUndoGitCannotMendIsSaidWithWhatToRun)
{
    const OrganizeEntry entry = ready(api);
    const auto outcome = OrganizeExecutor::execute({ entry }, relinker, setup);
    ASSERT_TRUE(outcome.failures.isEmpty());
    // The link is spoiled only after a clean move, so the undo is the first step to meet it.
    QFile link(hotfix + "/.git");
    ASSERT_TRUE(link.open(QIODevice::WriteOnly | QIODevice::Truncate));
    link.write("gitdir: " + QFile::encodeName(home.filePath("elsewhere/.git/worktrees/unknown")) + "\n");
    link.close();

    const auto undone = OrganizeExecutor::undo(outcome.run, relinker, setup);

    // The folder counts as moved although a failure is reported, because the rename back took
    // place and only the mending of the links did not.
    EXPECT_EQ(undone.moved, 1);
    EXPECT_TRUE(QFileInfo(api + "/.git").isDir());
    ASSERT_EQ(undone.failures.size(), 1);
    EXPECT_EQ(undone.failures.constFirst().source, api);
    // Only the start and the end of the message are fixed here; what stands between them is left
    // open.
    EXPECT_TRUE(undone.failures.constFirst().message.startsWith(
        "git could not repair the links of api to the worktrees of its repository ("))
        << undone.failures.constFirst().message.toStdString();
    EXPECT_TRUE(undone.failures.constFirst().message.endsWith(
        "run \"git worktree repair\" in the repository to mend them."));
    // No run is left over to undo, as the folder is already back at its source.
    EXPECT_EQ(undone.remaining, std::nullopt);
}
