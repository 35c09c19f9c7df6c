/*
 * Checks what is concluded from the list of ignored entries that a repository reading returns.
 * Real repositories are built with ignore rules and files, read through GitStatusReader, and the
 * list is handed to GitIgnoreEvaluator. It is asked which candidate paths are ignored, and which
 * entries lie outside the folders the artifact catalog knows. User rules of the catalog are shared
 * between tests, so the fixture clears them after each one.
 */
#include "git/GitIgnoreEvaluator.h"
#include "git/GitStatusReader.h"
#include "scan/ArtifactCatalog.h"
#include "support/GitRepoBuilder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using test::GitRepoBuilder;

namespace {

constexpr double kIgnoreTimeout = 30;

// What git ignores in the repository at `folder`, as its reading lists it.
QStringList ignoredIn(const QString& folder)
{
    const GitReading reading = GitStatusReader::details(folder, {}, kIgnoreTimeout);
    // A failed reading must not pass for an empty list, which is a valid answer here.
    if (!reading.facts()) throw std::runtime_error("no facts for " + folder.toStdString());
    return reading.facts()->ignored;
}

class GitIgnoreEvaluatorTest : public testing::Test {
protected:
    void TearDown() override { ArtifactCatalog::setUserRules({}); }

    // A repository that ignores, among others, folders the catalog knows and some it does not.
    static void addIgnoredEntries(GitRepoBuilder& repo)
    {
        // target/keep.txt is tracked, so only target/debug/ below it is ignored, not target
        // itself.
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

TEST_F(GitIgnoreEvaluatorTest, CandidatesAreIgnoredByTheirOwnRuleOrAFolderAroundThem)
{
    GitRepoBuilder repo;
    repo.write(".gitignore", "build/\nwith space/\n*.o\ncache\n!kept*\n").write("cache/tracked.txt").commit();
    // The rule "cache" covers this file, so git adds it only when forced. Once tracked, it keeps
    // the folder from counting as ignored.
    repo.git({ "add", "--force", "cache/tracked.txt" });
    repo.commit();
    for (const char* path : { "build/deep/x", "with space/a", "line\nbreak/a.o", "objects/a.o", "objects/b.o",
             "kept/a", "cache/new.txt" })
        repo.write(path);
    const QStringList ignored = ignoredIn(repo.path());

    // build/deep has no rule of its own and counts through build/. The last path shares the name
    // "build" but lies outside the repository, so it must not match.
    const QStringList candidates { repo.filePath("build"), repo.filePath("build/deep"),
        repo.filePath("with space"), repo.filePath("line\nbreak/a.o"), repo.filePath("objects"),
        repo.filePath("kept"), repo.filePath("cache"), "/elsewhere/build" };
    // A folder whose every file is ignored is not ignored itself; nor is one that holds tracked files.
    EXPECT_EQ(GitIgnoreEvaluator::ignoredCandidates(candidates, repo.path(), ignored),
        (QSet<QString> { candidates[0], candidates[1], candidates[2], candidates[3] }));
    // The verdict rests on the list passed in: without entries nothing is ignored, whatever
    // .gitignore says.
    EXPECT_TRUE(GitIgnoreEvaluator::ignoredCandidates(candidates, repo.path(), {}).isEmpty());
}

TEST_F(GitIgnoreEvaluatorTest, IgnoredEntriesLeaveOutWhatTheCatalogKnows)
{
    GitRepoBuilder repo;
    addIgnoredEntries(repo);
    EXPECT_EQ(GitIgnoreEvaluator::outsideKnownFolders(ignoredIn(repo.path())),
        (QStringList { "logs/", "notes.txt" }));
}

TEST_F(GitIgnoreEvaluatorTest, UserRuleMakesAFolderKnown)
{
    GitRepoBuilder repo;
    addIgnoredEntries(repo);
    // With "logs" in the catalog, the entry "logs/" of the previous test drops out and only
    // notes.txt is left.
    ArtifactCatalog::setUserRules({ { "logs", ArtifactKind::cache, CatalogTier::medium } });
    EXPECT_EQ(GitIgnoreEvaluator::outsideKnownFolders(ignoredIn(repo.path())), QStringList { "notes.txt" });
}

TEST_F(GitIgnoreEvaluatorTest, RepositoryWithoutIgnoredEntriesListsNone)
{
    GitRepoBuilder repo;
    repo.write("src/main.c").commit();
    EXPECT_EQ(ignoredIn(repo.path()), QStringList {});
}

TEST(GitIgnoreNamesTest, AnyKnownNameOnThePathCounts)
{
    EXPECT_TRUE(GitIgnoreEvaluator::liesInKnownFolder("node_modules/"));
    EXPECT_TRUE(GitIgnoreEvaluator::liesInKnownFolder("packages/web/node_modules/"));
    EXPECT_TRUE(GitIgnoreEvaluator::liesInKnownFolder("target/debug/"));
    EXPECT_TRUE(GitIgnoreEvaluator::liesInKnownFolder("dist/"));
    EXPECT_FALSE(GitIgnoreEvaluator::liesInKnownFolder("logs/"));
    EXPECT_FALSE(GitIgnoreEvaluator::liesInKnownFolder("notes.txt"));
    // A name has to match a whole path component; a known name as a mere prefix does not count.
    EXPECT_FALSE(GitIgnoreEvaluator::liesInKnownFolder("node_modules_backup/x"));
}
