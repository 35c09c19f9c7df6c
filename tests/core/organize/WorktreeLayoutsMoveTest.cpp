// Worktree layouts developers keep beside the plain one (a repository with a linked worktree next to it): a
// folder holding a bare repository (".bare", named by the folder's ".git" file) and every branch's worktree
// beside it, and a repository whose worktrees lie inside its own folder. Each folder is moved by Organize and
// undone; git answers in every worktree after each step, with the uncommitted work where it was.

#include "core/organize/OrganizeRunHome.h"
#include "support/GitRepoBuilder.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;

namespace {

struct LayoutCase {
    const char* name;
    // Makes the layout in the folder `project` from the repository `seed`; returns the worktrees, each
    // relative to `project` or absolute where it lies outside, the first of which holds uncommitted work.
    std::function<QStringList(const QString& project, const QString& seed)> make;
};

QStringList bareBesideItsWorktrees(const QString& project, const QString& seed)
{
    EXPECT_EQ(
        test::gitIn(QDir::tempPath(), { "clone", "-q", "--bare", seed, project + "/.bare" }).exitCode, 0);
    QFile link(project + "/.git");
    EXPECT_TRUE(link.open(QIODevice::WriteOnly));
    link.write("gitdir: ./.bare\n");
    link.close();
    EXPECT_EQ(test::gitIn(project, { "worktree", "add", "-q", "-b", "feature", "feature" }).exitCode, 0);
    EXPECT_EQ(test::gitIn(project, { "worktree", "add", "-q", "main", "main" }).exitCode, 0);
    return { "feature", "main" };
}

QStringList worktreesInsideTheRepository(const QString& project, const QString& seed)
{
    EXPECT_EQ(test::gitIn(QDir::tempPath(), { "clone", "-q", seed, project }).exitCode, 0);
    QFile ignore(project + "/.git/info/exclude");
    EXPECT_TRUE(ignore.open(QIODevice::Append));
    ignore.write(".worktrees/\n");
    ignore.close();
    EXPECT_EQ(
        test::gitIn(project, { "worktree", "add", "-q", "-b", "hotfix", ".worktrees/hotfix" }).exitCode, 0);
    return { ".worktrees/hotfix" };
}

// A clone kept inside the project with a worktree of its own beside the project.
QStringList cloneInsideWithAWorktreeOutside(const QString& project, const QString& seed)
{
    EXPECT_EQ(test::gitIn(QDir::tempPath(), { "clone", "-q", seed, project }).exitCode, 0);
    EXPECT_EQ(test::gitIn(QDir::tempPath(), { "clone", "-q", seed, project + "/services/core" }).exitCode, 0);
    const QString outside = QDir::cleanPath(project + "/../core-hotfix");
    EXPECT_EQ(test::gitIn(project + "/services/core", { "worktree", "add", "-q", "-b", "hotfix", outside })
                  .exitCode,
        0);
    return { outside, "services/core" };
}

class WorktreeLayoutsMoveTest : public test::OrganizeRunHome, public testing::WithParamInterface<LayoutCase> {
protected:
    void SetUp() override
    {
        OrganizeRunHome::SetUp();
        seed.write("README.md", "api\n").commit();
        project = home.filePath("src/api");
        ASSERT_TRUE(QDir().mkpath(project));
        worktrees = GetParam().make(project, seed.path());
        ASSERT_FALSE(worktrees.isEmpty());
        QFile work(placeOf(worktrees.first(), project) + "/wip.txt");
        ASSERT_TRUE(work.open(QIODevice::WriteOnly));
        work.write("uncommitted\n");
    }

    // A worktree of the row where the project lies at `at`: an absolute one lies outside it.
    static QString placeOf(const QString& worktree, const QString& at)
    {
        return worktree.startsWith('/') ? worktree : at + '/' + worktree;
    }

    // git answers in each worktree where the project lies now, sees the work left in the first, and lists
    // none of them as prunable.
    void expectWorking(const QString& at)
    {
        for (const QString& worktree : std::as_const(worktrees)) {
            const test::GitRun status = test::gitIn(placeOf(worktree, at), { "status", "--porcelain" });
            EXPECT_EQ(status.exitCode, 0) << qPrintable(worktree) << ": " << qPrintable(status.errors);
            if (worktree == worktrees.first()) {
                EXPECT_EQ(status.output, "?? wip.txt\n");
            }
        }
        const QString list
            = test::gitIn(placeOf(worktrees.first(), at), { "worktree", "list", "--porcelain" }).output;
        EXPECT_FALSE(list.contains("prunable")) << qPrintable(list);
    }

    test::GitRepoBuilder seed;
    QString project;
    QStringList worktrees;
};

TEST_P(WorktreeLayoutsMoveTest, GitWorksInEveryWorktreeAfterTheMoveAndAfterItsUndo)
{
    const OrganizeEntry entry = ready(project);
    const auto outcome = OrganizeExecutor::execute({ entry }, relinker, setup);
    ASSERT_TRUE(outcome.failures.isEmpty()) << qPrintable(outcome.failures.constFirst().message);
    ASSERT_EQ(outcome.run.moves.size(), 1);
    {
        SCOPED_TRACE("moved");
        expectWorking(entry.destination());
    }

    const auto undone = OrganizeExecutor::undo(outcome.run, relinker, setup);
    EXPECT_TRUE(undone.failures.isEmpty()) << qPrintable(undone.failures.constFirst().message);
    EXPECT_EQ(undone.moved, 1);
    SCOPED_TRACE("undone");
    expectWorking(project);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WorktreeLayoutsMoveTest,
    testing::Values(LayoutCase { "a bare repository beside its worktrees", bareBesideItsWorktrees },
        LayoutCase { "worktrees inside the repository", worktreesInsideTheRepository },
        LayoutCase { "a clone inside with a worktree outside", cloneInsideWithAWorktreeOutside }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
