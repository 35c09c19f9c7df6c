/*
 * Checks how git's porcelain v2 status output becomes a list of changes and one overall status,
 * first on hand-written records and then on real repositories. The parsing tests call the static
 * steps one by one: a record, a whole status output, the decision, the remote name and the commit
 * date. The repository tests build a folder with the system's git and read it back through the
 * full inspection. The last group replaces or hinders git and expects a failure with its reason,
 * because a repository that could not be read must not pass for a plain folder.
 */
#include "git/GitStatusReader.h"
#include "support/FakeTools.h"
#include "support/GitRepoBuilder.h"
#include "support/RefusedFacility.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace vellumtide;
using test::GitRepoBuilder;
using Kind = GitChange::Kind;
using Reason = GitReading::Failure::Reason;

namespace vellumtide {
// googletest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of GitChange; in the unnamed namespace below, a failed comparison would not use it.
void PrintTo(const GitChange& change, std::ostream* os)
{
    *os << GitChange::toString(change.kind).toStdString() << ' ' << change.path.toStdString();
}
} // namespace vellumtide

namespace {

// Generous, so that a slow machine does not turn a real answer into a timeout; the test of a
// hanging git passes 0.3 instead.
constexpr double kTimeout = 30;

// For tests that expect an answer. A failure is thrown with its message, which googletest reports
// as a failed test, and so the details are dereferenced only after a failure has been ruled out.
GitDetails inspected(const QString& folder)
{
    const GitReading inspection = GitStatusReader::details(folder, {}, kTimeout);
    if (const auto* failure = inspection.failure())
        throw std::runtime_error("inspection failed: " + failure->message.toStdString());
    return *inspection.details();
}

// Ends every entry with a NUL, the last one too, as git does under -z; the NUL is a terminator
// here and not a separator.
QByteArray nulJoined(const QList<QByteArray>& entries)
{
    QByteArray bytes;
    for (const QByteArray& entry : entries)
        bytes += entry + '\0';
    return bytes;
}

QString record(const QByteArray& prefix, const QString& path)
{
    return QString::fromUtf8(prefix) + path;
}

// An ordinary record up to its path: type, the two state letters, submodule field, three modes and
// two object names. ".M" means unchanged in the index and modified in the work tree. The trailing
// space matters, since the path is appended directly.
const QByteArray kOrdinary = "1 .M N... 100644 100644 100644 1111111 2222222 ";

} // namespace

// --- Parsing ---

TEST(GitStatusReaderParseTest, RecordsBecomeChangesOfTheirKind)
{
    // The path is whatever follows a fixed number of fields, eight for "1", nine for "2" with its
    // score and ten for "u", so spaces inside it survive. "AD", added to the index and then
    // removed from the work tree, counts as deleted. After "?" exactly one space is dropped, so "?
    // leading space" keeps its second one. A record cut short, an ignored file and an unknown type
    // give no change.
    const struct {
        QString entry;
        std::optional<GitChange> change;
    } cases[] = {
        { record(kOrdinary, "src/a b.txt"), GitChange { "src/a b.txt", Kind::modified } },
        { "1 A. N... 000000 100644 100644 0000000 2222222 new.txt", GitChange { "new.txt", Kind::added } },
        { "1 AD N... 000000 100644 000000 0000000 2222222 gone.txt",
            GitChange { "gone.txt", Kind::deleted } },
        { "1 D. N... 100644 000000 000000 1111111 0000000 old.txt", GitChange { "old.txt", Kind::deleted } },
        { "2 R. N... 100644 100644 100644 1111111 1111111 R100 to.txt",
            GitChange { "to.txt", Kind::renamed } },
        { "u UU N... 100644 100644 100644 100644 1111111 2222222 3333333 both.txt",
            GitChange { "both.txt", Kind::conflicted } },
        { "? ./odd name", GitChange { "./odd name", Kind::untracked } },
        { "?  leading space", GitChange { " leading space", Kind::untracked } },
        { "1 .M N... 100644", std::nullopt },
        { "! ignored.txt", std::nullopt },
        { "x anything", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GitStatusReader::parseRecord(c.entry), c.change) << c.entry.toStdString();
}

TEST(GitStatusReaderParseTest, EarlierPathOfARenameIsNeverAChange)
{
    // Under -z the earlier path of a rename follows as an entry of its own, without a type. Here
    // those paths imitate records: "1 looks like a record" and "? looks untracked" must be
    // consumed with the "2" before them. Seven entries therefore give three changes.
    const QByteArray output = nulJoined(
        { "# branch.oid abc", "# branch.head main", "2 R. N... 100644 100644 100644 1 1 R100 b.txt",
            "1 looks like a record", "2 R. N... 1 1 1 1 1 R100 d.txt", "? looks untracked", "? real.txt" });
    EXPECT_EQ(GitStatusReader::parseStatus(output).changes,
        (QList<GitChange> {
            { "b.txt", Kind::renamed }, { "d.txt", Kind::renamed }, { "real.txt", Kind::untracked } }));
}

TEST(GitStatusReaderParseTest, BranchUpstreamAndAheadCount)
{
    using Summary = GitStatusReader::StatusSummary;
    // The summary holds, in order, the changes, the branch, whether an upstream is named, the
    // ahead count, the stash count and the commit. "+0 -3" gives 0 ahead and drops the 3 behind.
    // The signed numbers are told apart by sign and not by place, so "-1  +2" gives 2. A bare "+"
    // or "+x" leaves the count absent, which is not the same as 0, and "(detached)" and
    // "(initial)" leave branch and commit absent.
    const struct {
        QList<QByteArray> entries;
        Summary summary;
    } cases[] = {
        { { "# branch.head main", "# branch.upstream origin/main", "# branch.ab +0 -3" },
            Summary { {}, "main", true, 0, 0, std::nullopt } },
        { { "# branch.head (detached)" },
            Summary { {}, std::nullopt, false, std::nullopt, 0, std::nullopt } },
        { { "# branch.head dev", "# branch.upstream origin/dev" },
            Summary { {}, "dev", true, std::nullopt, 0, std::nullopt } },
        { { "# branch.ab  -1  +2" }, Summary { {}, std::nullopt, false, 2, 0, std::nullopt } },
        { { "# branch.ab + -1" }, Summary { {}, std::nullopt, false, std::nullopt, 0, std::nullopt } },
        { { "# branch.ab +x -1" }, Summary { {}, std::nullopt, false, std::nullopt, 0, std::nullopt } },
        { { "# branch.oid 1111111", "# branch.head main", "# stash 3" },
            Summary { {}, "main", false, std::nullopt, 3, "1111111" } },
        { { "# branch.oid (initial)", "# branch.head main" },
            Summary { {}, "main", false, std::nullopt, 0, std::nullopt } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GitStatusReader::parseStatus(nulJoined(c.entries)), c.summary)
            << c.entries.join('|').toStdString();
}

TEST(GitStatusReaderParseTest, ChangesStopAtTheCapButRenamesStillSkipTheirEarlierPath)
{
    QList<QByteArray> entries;
    // Fills the list exactly, with f0 to f499, so that the rename appended next is the first
    // change beyond the cap.
    for (int i = 0; i < GitDetails::maxChanges; ++i)
        entries.append("? f" + QByteArray::number(i));
    entries += { "2 R. N... 1 1 1 1 1 R100 late.txt", "? earlier path of late.txt" };
    const GitStatusReader::StatusSummary summary = GitStatusReader::parseStatus(nulJoined(entries));
    EXPECT_EQ(summary.changes.size(), GitDetails::maxChanges);
    // The last change is still an untracked file from the loop: neither late.txt nor its earlier
    // path, which reads like an untracked record, got in.
    EXPECT_EQ(summary.changes.last().path, "f499");
}

TEST(GitStatusReaderParseTest, StatusDecision)
{
    using Summary = GitStatusReader::StatusSummary;
    // The rows show what outranks what. One change makes the folder dirty even with 4 commits
    // ahead, and a positive ahead count is reported even without an upstream or a remote. An
    // absent count means the upstream is gone if one is named; if none is named, the existence of
    // a remote decides between noUpstream and noRemote.
    const QList<GitChange> oneChange { { "a", Kind::untracked } };
    const struct {
        Summary summary;
        bool hasRemote;
        GitStatus status;
    } cases[] = {
        { Summary { oneChange, "main", true, 4, 0, std::nullopt }, true, GitStatus::dirty(1) },
        { Summary { {}, "main", true, 2, 0, std::nullopt }, true, GitStatus::aheadOfRemote(2) },
        { Summary { {}, "main", false, 2, 0, std::nullopt }, false, GitStatus::aheadOfRemote(2) },
        { Summary { {}, "main", true, 0, 0, std::nullopt }, true, GitStatus::fullySynced() },
        { Summary { {}, "main", true, std::nullopt, 0, std::nullopt }, true, GitStatus::upstreamGone() },
        { Summary { {}, "main", false, std::nullopt, 0, std::nullopt }, false, GitStatus::noRemote() },
        { Summary { {}, "main", false, std::nullopt, 0, std::nullopt }, true, GitStatus::noUpstream() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GitStatusReader::decideStatus(c.summary, c.hasRemote), c.status);
}

TEST(GitStatusReaderParseTest, PreferredRemote)
{
    // "origin" wins wherever it stands in the list, otherwise the first name is taken; "upstream"
    // gets no preference. Names are trimmed, and a list of blank names yields no remote.
    EXPECT_EQ(GitStatusReader::preferredRemote({ "fork", "origin" }), "origin");
    EXPECT_EQ(GitStatusReader::preferredRemote({ "fork", "upstream" }), "fork");
    EXPECT_EQ(GitStatusReader::preferredRemote({ " \t", "" }), std::nullopt);
    EXPECT_EQ(GitStatusReader::preferredRemote({ "\t mine " }), "mine");
}

TEST(GitStatusReaderParseTest, CommitDate)
{
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    // The text is seconds since the epoch. The line end is tolerated and a fraction is kept, so
    // 60.5 becomes 60500 milliseconds; text that is no number gives no date instead of the epoch.
    EXPECT_EQ(GitStatusReader::parseCommitDate("60\n"), epoch.addSecs(60));
    EXPECT_EQ(GitStatusReader::parseCommitDate("60.5"), epoch.addMSecs(60500));
    EXPECT_EQ(GitStatusReader::parseCommitDate("soon"), std::nullopt);
    EXPECT_EQ(GitStatusReader::parseCommitDate(""), std::nullopt);
}

// --- Real repositories ---

namespace {

struct RepositoryCase {
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char* label;
    // Builds the case and returns the folder to inspect.
    std::function<QString(GitRepoBuilder&)> build;
    GitStatus status;
};

class GitStatusReaderStatusTest : public testing::TestWithParam<RepositoryCase> { };

} // namespace

TEST_P(GitStatusReaderStatusTest, StatusOfARealRepository)
{
    // Each case gets a repository of its own, and the build function runs here and not when the
    // cases are registered.
    GitRepoBuilder repo;
    const QString folder = GetParam().build(repo);
    EXPECT_EQ(inspected(folder).status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Cases, GitStatusReaderStatusTest,
    testing::Values(RepositoryCase { "fullySynced",
                        [](GitRepoBuilder& r) {
                            r.write("a").commit().addBareRemote();
                            // The push is what ties the branch to its upstream; the noUpstream
                            // case below has a remote too but does not push.
                            r.push();
                            return r.path();
                        },
                        GitStatus::fullySynced() },
        RepositoryCase { "behindOnlyIsFullySynced",
            [](GitRepoBuilder& r) {
                r.write("a").commit().commit().addBareRemote();
                // Going back one commit after the push leaves the branch 0 ahead and 1 behind.
                // Being behind has no status of its own.
                r.push().resetHard("HEAD~1");
                return r.path();
            },
            GitStatus::fullySynced() },
        RepositoryCase { "ahead",
            [](GitRepoBuilder& r) {
                r.write("a").commit().addBareRemote();
                // The two commits made after the push are the two counted as ahead.
                r.push().commit().commit();
                return r.path();
            },
            GitStatus::aheadOfRemote(2) },
        RepositoryCase { "untrackedAndUnpushedIsDirty",
            [](GitRepoBuilder& r) {
                r.write("a").commit().addBareRemote();
                // One commit is unpushed and one file is untracked. The status counts the file,
                // and the commit does not show in it.
                r.push().commit().write("new.txt");
                return r.path();
            },
            GitStatus::dirty(1) },
        RepositoryCase { "noUpstream",
            [](GitRepoBuilder& r) {
                r.write("a").commit().addBareRemote("fork");
                return r.path();
            },
            GitStatus::noUpstream() },
        RepositoryCase { "upstreamGone",
            [](GitRepoBuilder& r) {
                r.write("a").commit().addBareRemote();
                // The branch still names its upstream after the remote branch is deleted, but git
                // can no longer compare the two and so gives no ahead count.
                r.push().createBranch("feature").commit().push().deleteRemoteBranch("feature");
                return r.path();
            },
            GitStatus::upstreamGone() },
        RepositoryCase { "noRemote",
            [](GitRepoBuilder& r) {
                r.write("a").commit();
                return r.path();
            },
            GitStatus::noRemote() },
        RepositoryCase { "noCommitYet", [](GitRepoBuilder& r) { return r.path(); }, GitStatus::noRemote() },
        RepositoryCase { "subfolderOfARepository",
            [](GitRepoBuilder& r) {
                // git finds the repository from a folder below its root, so the subfolder gets the
                // status of the whole and not notARepo.
                r.write("pkg/web/index.js").commit();
                return r.filePath("pkg/web");
            },
            GitStatus::noRemote() },
        RepositoryCase {
            "notARepository", [](GitRepoBuilder& r) { return r.scratchPath(); }, GitStatus::notARepo() }),
    [](const auto& info) { return std::string(info.param.label); });

TEST(GitStatusReaderTest, SyncedRepositoryDetails)
{
    GitRepoBuilder repo;
    // Two commits, so the expected date is commitDate(1): the dates are counted from zero and the
    // latest commit is the one reported.
    repo.write("a").commit().commit();
    const QString origin = repo.addBareRemote();
    repo.push();
    EXPECT_EQ(inspected(repo.path()),
        (GitDetails { GitStatus::fullySynced(), "main", origin, GitRepoBuilder::commitDate(1), {} }));
}

TEST(GitStatusReaderTest, OriginIsPreferredOverOtherRemotes)
{
    GitRepoBuilder repo;
    repo.write("a").commit();
    const QString fork = repo.addBareRemote("fork");
    // With no origin yet, the only remote is reported; adding origin afterwards must displace it
    // although it came second.
    EXPECT_EQ(inspected(repo.path()).remoteURL, fork);
    const QString origin = repo.addBareRemote("origin");
    const GitDetails details = inspected(repo.path());
    // Nothing was pushed, so remotes exist but the branch has no upstream.
    EXPECT_EQ(details.status, GitStatus::noUpstream());
    EXPECT_EQ(details.remoteURL, origin);
}

TEST(GitStatusReaderTest, NoRemoteAndNoCommitLeaveTheirFieldsAbsent)
{
    // A new repository has a branch name before its first commit, so the branch is expected while
    // remote and date are absent.
    GitRepoBuilder repo;
    EXPECT_EQ(inspected(repo.path()),
        (GitDetails { GitStatus::noRemote(), "main", std::nullopt, std::nullopt, {} }));
}

TEST(GitStatusReaderTest, DetachedHeadHasNoBranch)
{
    GitRepoBuilder repo;
    // Detaching takes away the branch name only; the date of the last commit is still read.
    repo.write("a").commit().commit().detachHead();
    const GitDetails details = inspected(repo.path());
    EXPECT_EQ(details.branch, std::nullopt);
    EXPECT_EQ(details.lastCommitDate, GitRepoBuilder::commitDate(1));
}

TEST(GitStatusReaderTest, FolderOutsideAnyRepositoryIsNotARepo)
{
    // The system's temporary folder must itself lie outside any repository, since git also
    // searches the parent folders.
    const QTemporaryDir plain;
    // Being no repository is an answer and not a failure, which is the difference the failure
    // tests below rely on.
    const GitReading expected { GitReading::Answer { GitDetails::notARepo(), {} } };
    EXPECT_EQ(GitStatusReader::details(plain.path(), {}, kTimeout), expected);
}

TEST(GitStatusReaderTest, EveryKindOfChangeIsCounted)
{
    GitRepoBuilder repo;
    // The file to be renamed gets content of its own, because git recognises a rename by comparing
    // contents.
    repo.write("modified.txt")
        .write("deleted.txt")
        .write("old name.txt", "moved\n")
        .write("both.txt", "base\n")
        .commit();
    // Both branches change the same line of both.txt, so the merge cannot settle it and leaves the
    // path unmerged.
    repo.createBranch("other").write("both.txt", "other\n").commit().checkout("main");
    repo.write("both.txt", "main\n").commit();
    // The merge has to fail, otherwise there is no conflict to count. It also has to come before
    // the edits below, as git refuses to merge while the index holds other staged changes.
    ASSERT_NE(repo.tryGit({ "merge", "--quiet", "other" }).exitCode, 0);
    repo.write("modified.txt", "changed\n").remove("deleted.txt").write("added.txt").stage("added.txt");
    repo.move("old name.txt", "new näme.txt").write("untracked.txt");

    const GitDetails details = inspected(repo.path());
    EXPECT_EQ(details.status, GitStatus::dirty(6));
    // Compared as sets, since the order is not part of the promise. A set would hide a duplicate,
    // but the count of 6 above would show it.
    EXPECT_EQ(QSet<GitChange>(details.changes.begin(), details.changes.end()),
        (QSet<GitChange> { { "added.txt", Kind::added }, { "both.txt", Kind::conflicted },
            { "deleted.txt", Kind::deleted }, { "modified.txt", Kind::modified },
            { "new näme.txt", Kind::renamed }, { "untracked.txt", Kind::untracked } }));
}

TEST(GitStatusReaderTest, UnusualPathsAreKeptWhole)
{
    GitRepoBuilder repo;
    // git's line-based output quotes paths such as those with a quote, tab or line break. These
    // names come back unchanged only if the reader takes the NUL-terminated form and neither trims
    // nor decodes the path otherwise.
    const QStringList names { "with space.txt", " leading space", "quote\"s and 'apostrophes'",
        "naïve ünïcode", "line\nbreak", "tab\there" };
    for (const QString& name : names)
        repo.write(name);
    QStringList paths;
    for (const GitChange& change : inspected(repo.path()).changes)
        paths.append(change.path);
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()), QSet<QString>(names.begin(), names.end()));
}

TEST(GitStatusReaderTest, ChangesAreCappedAt500)
{
    GitRepoBuilder repo;
    // 100 files more than the cap, so that the list really is cut.
    for (int i = 0; i < 600; ++i)
        repo.write(QStringLiteral("file%1.txt").arg(i));
    const GitDetails details = inspected(repo.path());
    EXPECT_EQ(details.changes.size(), 500);
    // The number in the status is the length of the capped list and not the 600 files that are
    // there.
    EXPECT_EQ(details.status, GitStatus::dirty(500));
}

TEST(GitStatusReaderTest, RedirectingVariablesOfTheApplicationDoNotReachGit)
{
    GitRepoBuilder repo;
    repo.write("a").commit();
    GitRepoBuilder other;
    other.write("dirty.txt");
    const QStringList names { "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE" };
    // Set up before the variables, so that they are removed even if the inspection throws; left
    // behind, they would redirect git in later tests of this process.
    const auto restore = qScopeGuard([&] {
        for (const QString& name : names)
            qunsetenv(name.toUtf8());
    });
    // All three point at the second repository, which has an untracked file. If they reached git,
    // the status would be dirty and not noRemote. Both repositories are finished by now, so their
    // own git calls are not affected.
    qputenv("GIT_DIR", QFile::encodeName(other.filePath(".git")));
    qputenv("GIT_WORK_TREE", QFile::encodeName(other.path()));
    qputenv("GIT_INDEX_FILE", QFile::encodeName(other.filePath(".git/index")));
    EXPECT_EQ(inspected(repo.path()).status, GitStatus::noRemote());
}

// --- Git that gives no answer ---

namespace {

struct SilentGitCase {
    const char* label;
    // The body of the shell script that stands in for git.
    QByteArray script;
    Reason reason;
};

class GitStatusReaderFailureTest : public testing::TestWithParam<SilentGitCase> { };

} // namespace

// A dirty repository whose git fails must not look like a plain folder.
TEST_P(GitStatusReaderFailureTest, FailureInARepositoryIsUnknownNotNotARepo)
{
    // The repository is made before the tools are replaced, because building it needs the real
    // git.
    GitRepoBuilder repo;
    repo.write("precious.txt");
    test::FakeTools tools;
    tools.add("git", GetParam().script);
    // Short enough that the script sleeping for 30 seconds is given up quickly.
    const GitReading inspection = GitStatusReader::details(repo.path(), {}, 0.3);
    // Fatal on purpose, as the next line dereferences the pointer.
    ASSERT_NE(inspection.failure(), nullptr);
    EXPECT_EQ(inspection.failure()->reason, GetParam().reason);
}

// With exec the sleep takes the place of the shell, so stopping the process leaves no child
// running. The second script copies git's message and exit code 128 for a folder outside a
// repository; in a folder that is one, this still has to count as a failure.
INSTANTIATE_TEST_SUITE_P(Gits, GitStatusReaderFailureTest,
    testing::Values(SilentGitCase { "hangs", "exec sleep 30\n", Reason::timedOut },
        SilentGitCase { "failsLikeOutsideARepository", "echo 'fatal: not a git repository' >&2; exit 128\n",
            Reason::gitFailed }),
    [](const auto& info) { return std::string(info.param.label); });

TEST(GitStatusReaderTest, MissingGitIsUnknown)
{
    GitRepoBuilder repo;
    test::FakeTools tools;
    const QString git = tools.add("git", "");
    QFile script(git);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The script exists, but its interpreter does not, so the system refuses to start it. This
    // differs from a git that starts and then fails.
    script.write("#!/nonexistent/interpreter\n");
    // Closed before the launch, so that the new first line is in the file and not still in a
    // buffer.
    script.close();
    const GitReading inspection = GitStatusReader::details(repo.path(), {}, kTimeout);
    ASSERT_NE(inspection.failure(), nullptr);
    EXPECT_EQ(inspection.failure()->reason, Reason::launchFailed);
}

TEST(GitStatusReaderTest, RepositoryGitRefusesToReadIsUnknown)
{
    GitRepoBuilder repo;
    // Everything that needs git comes before the change of owner, since git refuses the folder
    // afterwards. Changing the owner takes privileges, so the test is skipped where the system
    // denies it.
    repo.write("a").commit().write("precious.txt");
    // Owned by someone else, git refuses the repository as of dubious ownership and exits with 128.
    if (const std::string why = vellumtide::test::refusalOf(
            ::chown(QFile::encodeName(repo.path()).constData(), 4242, 4242), "chown to another user");
        !why.empty())
        MOSSGATE_SKIP_WHEN_REFUSED(why);
    const GitReading inspection = GitStatusReader::details(repo.path(), {}, kTimeout);
    ASSERT_NE(inspection.failure(), nullptr);
    EXPECT_EQ(inspection.failure()->reason, Reason::gitFailed);
}

TEST(GitStatusReaderTest, StoppedInspectionIsCancelled)
{
    GitRepoBuilder repo;
    repo.write("a").commit();
    std::stop_source stop;
    // The stop is requested before the inspection begins, so the outcome does not depend on
    // timing, and the repository is a readable one that would otherwise give an answer.
    stop.request_stop();
    const GitReading inspection = GitStatusReader::details(repo.path(), stop.get_token(), kTimeout);
    ASSERT_NE(inspection.failure(), nullptr);
    EXPECT_EQ(inspection.failure()->reason, Reason::cancelled);
}
