// The git reads of a repository give the same facts as the earlier sequence of commands (status, remote,
// remote get-url, log, stash list, for-each-ref), except where the earlier one let a setting hide work.

#include "core/scan/WholeProjectCases.h"

#include "git/GitStatusReader.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// The two raw outputs stay optional so that a command that failed can be told from one that
// printed nothing.
struct EarlierFacts {
    GitDetails details;
    std::optional<QString> stashList;
    std::optional<QString> localBranches;
};

std::optional<QString> outputOf(const QString& folder, const QStringList& arguments)
{
    const std::optional<ProcessResult> result = GitClient::answer(arguments, folder, std::nullopt, {}, 30);
    return result ? std::optional(result->outputText()) : std::nullopt;
}

EarlierFacts readTheEarlierWay(const QString& folder)
{
    // No option here overrides the repository's settings for untracked files or submodules, so a
    // setting can hide work from this reading. The cases marked readsDifferently depend on that.
    const std::optional<ProcessResult> status
        = GitClient::answer({ "status", "--porcelain=v2", "--branch", "-z" }, folder, std::nullopt, {}, 30);
    if (!status) throw std::runtime_error("status failed in " + folder.toStdString());
    const GitStatusReader::StatusSummary summary = GitStatusReader::parseStatus(status->standardOutput);
    // A failed listing is treated like a repository without remotes.
    const std::optional<QString> remote = GitStatusReader::preferredRemote(
        outputOf(folder, { "remote" }).value_or(QString()).split('\n', Qt::SkipEmptyParts));
    // get-url applies the url.*.insteadOf rewrites, so the reading under test has to apply them
    // too.
    const std::optional<QString> url
        = remote ? outputOf(folder, { "remote", "get-url", *remote }) : std::nullopt;
    // Without a commit, as on an unborn branch, log fails and the date stays empty.
    const std::optional<QString> date = outputOf(folder, { "log", "-1", "--format=%ct" });
    const std::optional<QString> stashList = outputOf(folder, { "stash", "list" });
    // The stash count is the number of lines of the stash list, one for each entry; a failed list
    // counts as 0.
    return {
        GitDetails { GitStatusReader::decideStatus(summary, remote.has_value()), summary.branch,
            url ? std::optional(url->trimmed()) : std::nullopt,
            date ? GitStatusReader::parseCommitDate(*date) : std::nullopt, summary.changes,
            int(stashList.value_or(QString()).split('\n', Qt::SkipEmptyParts).size()) },
        stashList,
        outputOf(folder,
            { "for-each-ref", "--format=%(refname:short)%00%(upstream)%00%(upstream:track)", "refs/heads" })
    };
}

// The repository is built by a function called in the test body, after the fixture's home exists,
// and not while the cases are being registered.
struct GeneratedCase {
    const char* name;
    std::function<GitRepoBuilder()> build;
};

GitRepoBuilder manyBranches()
{
    GitRepoBuilder repo = syncedProject();
    // Going back to main at the end of each round makes every topic branch start there. The
    // remainders mix the states: topic-15 is pushed and tagged, topic-3 only pushed, topic-5 only
    // tagged, topic-1 neither.
    for (int i = 0; i < 40; ++i) {
        repo.createBranch(QString("topic-%1").arg(i)).commit(QString("work %1").arg(i));
        if (i % 3 == 0) repo.push();
        if (i % 5 == 0) repo.tag(QString("v%1").arg(i));
        repo.checkout("main");
    }
    repo.tag("main"); // a tag named like a branch makes git spell the branch out
    return repo;
}

QList<GeneratedCase> generatedCases()
{
    return {
        { "detachedHead",
            [] {
                GitRepoBuilder repo = syncedProject();
                repo.detachHead();
                return repo;
            } },
        { "detachedOffEveryBranch",
            [] {
                GitRepoBuilder repo = syncedProject();
                // HEAD ends on "one", the parent of main's tip, so no branch points at the commit
                // that is checked out.
                repo.commit("one").commit("two").checkout("HEAD~1");
                return repo;
            } },
        { "unbornBranch", [] { return GitRepoBuilder(); } },
        { "unbornBranchWithRemote",
            [] {
                GitRepoBuilder repo;
                repo.addBareRemote();
                // The file stays untracked: there is a remote and a change, but no commit yet.
                repo.write("new.txt");
                return repo;
            } },
        { "submodule",
            [] {
                GitRepoBuilder repo = syncedProject();
                addSyncedSubmodule(repo);
                return repo;
            } },
        { "worktree",
            [] {
                GitRepoBuilder repo = syncedProject();
                repo.git({ "worktree", "add", "--quiet", "-b", "side", repo.scratchPath() + "/side" });
                return repo;
            } },
        { "insteadOf",
            [] {
                GitRepoBuilder repo = syncedProject();
                repo.addRemote("fork", "short:team/fork.git");
                // Both rewrite rules match this URL, and git applies the one with the longest
                // prefix, "short:long/". The fork's URL matches only "short:", so the two remotes
                // are rewritten by different rules.
                repo.git({ "remote", "set-url", "origin", "short:long/name/origin.git" });
                repo.config("url.https://example.com/.insteadOf", "short:");
                repo.git({ "config", "--add", "url.ssh://git@example.com/long/.insteadOf", "short:long/" });
                return repo;
            } },
        { "remoteWithoutURL",
            [] {
                GitRepoBuilder repo = syncedProject();
                repo.git({ "remote", "remove", "origin" });
                // The remote zeta exists only through its fetch rule, next to alpha, which has a
                // URL. Both readings have to settle on the same remote and the same URL.
                repo.config("remote.zeta.fetch", "+refs/heads/*:refs/remotes/zeta/*");
                repo.addRemote("alpha", "/nowhere/alpha.git");
                return repo;
            } },
        { "goneUpstream",
            [] {
                GitRepoBuilder repo = syncedProject();
                repo.createBranch("old").push().deleteRemoteBranch("old");
                return repo;
            } },
        { "stash",
            [] {
                GitRepoBuilder repo = syncedProject();
                // Two stashes rather than one, so a reading that only told whether there is any
                // would not match the count.
                repo.write("a.txt").stash().write("b.txt").stash();
                return repo;
            } },
        { "aheadAndBehindItsUpstream",
            [] {
                GitRepoBuilder repo = syncedProject();
                // Main drops the pushed commit and gains another, which leaves it one ahead and
                // one behind.
                repo.commit("pushed").push().resetHard("HEAD~1").commit("local");
                // This branch only drops its pushed commit, so it is one behind and none ahead.
                repo.createBranch("team/behind").commit("one").push().resetHard("HEAD~1");
                return repo;
            } },
        { "upstreamThatIsALocalBranch",
            [] {
                GitRepoBuilder repo = syncedProject();
                repo.createBranch("feature").commit("on feature");
                // A remote named "." stands for the repository itself, so the upstream is the
                // local main and no remote-tracking branch.
                repo.config("branch.feature.remote", ".").config("branch.feature.merge", "refs/heads/main");
                return repo;
            } },
        { "upstreamNoFetchRuleStores",
            [] {
                GitRepoBuilder repo = syncedProject();
                repo.createBranch("orphaned").config("branch.orphaned.remote", "origin");
                // The fetch rule of origin does not cover this reference, so there is no tracking
                // branch the configured upstream could resolve to.
                repo.config("branch.orphaned.merge", "refs/pull/1/head");
                return repo;
            } },
        { "manyBranches", manyBranches },
    };
}

// Runs the reference commands and the reader on the same folder and compares what they give. An
// ASSERT that fails leaves only this function, so callers do nothing afterwards that relies on it.
void expectSameReading(const QString& folder)
{
    const EarlierFacts earlier = readTheEarlierWay(folder);
    const GitReading reading = GitStatusReader::details(folder, {}, 30);
    // The streamed message is evaluated only if the assertion fails, which is when failure() is
    // needed.
    ASSERT_TRUE(reading.details()) << reading.failure()->message.toStdString();
    EXPECT_EQ(*reading.details(), earlier.details);
    ASSERT_TRUE(earlier.stashList);
    EXPECT_EQ(reading.facts()->stashCount == 0, earlier.stashList->isEmpty());
    // Compared as raw text, so order, separators and the wording of the tracking column have to
    // match git's output exactly.
    EXPECT_EQ(reading.facts()->localBranches, earlier.localBranches);
}

class GitReadingDifferentialTest : public ::testing::Test {
protected:
    TempHome home;
};

class GeneratedRepositoryTest : public GitReadingDifferentialTest,
                                public ::testing::WithParamInterface<GeneratedCase> { };

TEST_P(GeneratedRepositoryTest, GivesTheFactsOfTheEarlierCommands)
{
    const GitRepoBuilder repo = GetParam().build();
    expectSameReading(repo.path());
}

// The name becomes part of the test's name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Generated, GeneratedRepositoryTest, ::testing::ValuesIn(generatedCases()),
    [](const auto& info) { return std::string(info.param.name); });

class BlockerRepositoryTest : public GitReadingDifferentialTest,
                              public ::testing::WithParamInterface<WholeProjectCase> { };

TEST_P(BlockerRepositoryTest, GivesTheFactsOfTheEarlierCommandsUnlessASettingHidWork)
{
    GitRepoBuilder repo = syncedProject();
    GetParam().change(repo);

    // Most checks need equal readings; a case marked readsDifferently has a setting that misled
    // the earlier commands and is tested for that difference instead.
    if (!GetParam().readsDifferently) {
        expectSameReading(repo.path());
        return;
    }
    const GitReading reading = GitStatusReader::details(repo.path(), {}, 30);
    ASSERT_TRUE(reading.details());
    // The earlier reading has to be fooled for the case to prove anything; without this line, a
    // setting that hid nothing would go unnoticed.
    EXPECT_TRUE(readTheEarlierWay(repo.path()).details.status.is<GitStatus::FullySynced>());
    EXPECT_TRUE(reading.details()->status.isDirty()) << "the work the setting hid is seen";
}

INSTANTIATE_TEST_SUITE_P(Blockers, BlockerRepositoryTest, ::testing::ValuesIn(wholeProjectCases()),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
