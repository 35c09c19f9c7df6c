#include "git/GitIgnoreEvaluator.h"
#include "scan/ArtifactCatalog.h"
#include "support/FakeTools.h"
#include "support/GitRepoBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using test::GitRepoBuilder;

namespace {

constexpr double kTimeout = 30;

class GitIgnoreEvaluatorTest : public testing::Test {
protected:
    void TearDown() override { ArtifactCatalog::setUserRules({}); }

    // A repository that ignores, among others, folders the catalog knows and some it does not.
    static void addIgnoredEntries(GitRepoBuilder& repo)
    {
        repo.write(".gitignore", "node_modules/\ndist/\ntarget/debug/\nlogs/\nnotes.txt\n")
            .write("packages/web/index.js")
            .write("target/keep.txt")
            .commit();
        for (const char* path : { "node_modules/a/index.js", "packages/web/node_modules/b/index.js",
                 "target/debug/app", "logs/today.log", "notes.txt", "dist/app.js" })
            repo.write(path);
    }
};

} // namespace

TEST_F(GitIgnoreEvaluatorTest, CheckIgnoreReturnsIgnoredCandidatesAsGiven)
{
    GitRepoBuilder repo;
    repo.write(".gitignore", "build/\nwith space/\n*\n!kept*\n!.gitignore\n").commit();
    const QStringList candidates { repo.filePath("build"), repo.filePath("with space"),
        repo.filePath("line\nbreak"), repo.filePath("kept") };
    const QSet<QString> ignored = GitIgnoreEvaluator::checkIgnore(candidates, repo.path(), {}, kTimeout);
    EXPECT_EQ(ignored, (QSet<QString> { candidates[0], candidates[1], candidates[2] }));
}

TEST_F(GitIgnoreEvaluatorTest, CheckIgnoreWithNothingIgnoredIsEmpty)
{
    GitRepoBuilder repo;
    repo.write(".gitignore", "build/\n").commit();
    EXPECT_TRUE(
        GitIgnoreEvaluator::checkIgnore({ repo.filePath("src") }, repo.path(), {}, kTimeout).isEmpty());
}

TEST_F(GitIgnoreEvaluatorTest, CheckIgnoreOfNothingRunsNoGit)
{
    test::FakeTools tools;
    const QString marker = QDir(tools.folder()).filePath("ran");
    tools.add("git", QStringLiteral("touch '%1'\n").arg(marker).toUtf8());
    EXPECT_TRUE(GitIgnoreEvaluator::checkIgnore({}, tools.folder(), {}, kTimeout).isEmpty());
    EXPECT_FALSE(QFile::exists(marker));
}

// Paths git printed before it failed must not count as ignored.
TEST_F(GitIgnoreEvaluatorTest, CheckIgnoreIgnoresNothingWhenGitFails)
{
    test::FakeTools tools;
    tools.add("git", "printf '/repo/src\\0'; exit 128\n");
    EXPECT_TRUE(GitIgnoreEvaluator::checkIgnore({ "/repo/src" }, tools.folder(), {}, kTimeout).isEmpty());
    tools.add("git", "printf '/repo/src\\0'; exec sleep 30\n");
    EXPECT_TRUE(GitIgnoreEvaluator::checkIgnore({ "/repo/src" }, tools.folder(), {}, 0.3).isEmpty());
}

TEST_F(GitIgnoreEvaluatorTest, IgnoredFoldersLeaveOutWhatTheCatalogKnows)
{
    GitRepoBuilder repo;
    addIgnoredEntries(repo);
    EXPECT_EQ(GitIgnoreEvaluator::ignoredFolders(repo.path(), {}, kTimeout),
        (QStringList { "logs/", "notes.txt" }));
}

TEST_F(GitIgnoreEvaluatorTest, UserRuleMakesAFolderKnown)
{
    GitRepoBuilder repo;
    addIgnoredEntries(repo);
    ArtifactCatalog::setUserRules({ { "logs", ArtifactKind::cache, CatalogTier::medium } });
    EXPECT_EQ(GitIgnoreEvaluator::ignoredFolders(repo.path(), {}, kTimeout), QStringList { "notes.txt" });
}

TEST_F(GitIgnoreEvaluatorTest, IgnoredFoldersWithoutIgnoredEntriesIsEmpty)
{
    GitRepoBuilder repo;
    repo.write("src/main.c").commit();
    EXPECT_EQ(GitIgnoreEvaluator::ignoredFolders(repo.path(), {}, kTimeout), QStringList {});
}

TEST_F(GitIgnoreEvaluatorTest, IgnoredFoldersOutsideARepositoryIsNoAnswer)
{
    const QTemporaryDir plain;
    EXPECT_EQ(GitIgnoreEvaluator::ignoredFolders(plain.path(), {}, kTimeout), std::nullopt);
}

TEST(GitIgnoreNamesTest, AnyKnownNameOnThePathCounts)
{
    EXPECT_TRUE(GitIgnoreEvaluator::liesInKnownFolder("node_modules/"));
    EXPECT_TRUE(GitIgnoreEvaluator::liesInKnownFolder("packages/web/node_modules/"));
    EXPECT_TRUE(GitIgnoreEvaluator::liesInKnownFolder("target/debug/"));
    EXPECT_TRUE(GitIgnoreEvaluator::liesInKnownFolder("dist/"));
    EXPECT_FALSE(GitIgnoreEvaluator::liesInKnownFolder("logs/"));
    EXPECT_FALSE(GitIgnoreEvaluator::liesInKnownFolder("notes.txt"));
    EXPECT_FALSE(GitIgnoreEvaluator::liesInKnownFolder("node_modules_backup/x"));
}
