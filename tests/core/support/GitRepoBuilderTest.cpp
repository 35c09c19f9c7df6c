/*
 * Runs the repository builder against real git and asks git itself about the result. A builder
 * call works at once on the repository's folder and returns the builder, so steps chain in the
 * order they happen; a step that git refuses ends the chain with an exception.
 */
#include "support/GitRepoBuilder.h"
#include "support/FakeTools.h"

#include <gtest/gtest.h>

using namespace vellumtide;
using test::GitRepoBuilder;

TEST(GitRepoBuilderTest, StashHoldsTheChangesAndCleansTheTree)
{
    GitRepoBuilder repo;
    repo.write("a").commit().write("a", "changed\n").write("new.txt").stash();
    EXPECT_EQ(repo.git({ "stash", "list" }).outputText().count('\n'), 1);
    // new.txt was never added, so an empty status means stash() takes untracked files too.
    EXPECT_TRUE(repo.git({ "status", "--porcelain" }).standardOutput.isEmpty());
}

TEST(GitRepoBuilderTest, NestedRepositoryIsARepositoryOfItsOwn)
{
    GitRepoBuilder outer;
    outer.write("a").commit();
    GitRepoBuilder inner = outer.nested("vendor/lib");
    inner.write("b").commit();
    EXPECT_EQ(inner.path(), outer.filePath("vendor/lib"));
    // Without a repository of its own, git would walk up and print outer's path here.
    EXPECT_EQ(inner.git({ "rev-parse", "--show-toplevel" }).outputText().trimmed(), inner.path());
    EXPECT_EQ(inner.git({ "log", "--format=%ct" }).outputText().trimmed().toLongLong(),
        GitRepoBuilder::commitDate(1).toSecsSinceEpoch());
}

TEST(GitRepoBuilderTest, UsesTheRealGitWhateverTheToolsFolderHolds)
{
    test::FakeTools tools;
    // Had the builder picked up this git, the commit below would throw.
    tools.add("git", "exit 1\n");
    GitRepoBuilder repo;
    repo.write("a").commit("first");
    EXPECT_EQ(repo.git({ "log", "--format=%an <%ae> %s" }).outputText(), "Test <test@example.com> first\n");
}

TEST(GitRepoBuilderTest, FailingStepThrowsWithGitsMessage)
{
    GitRepoBuilder repo;
    try {
        repo.checkout("no-such-branch");
        FAIL() << "checkout of a missing branch succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("no-such-branch"), std::string::npos);
    }
}
