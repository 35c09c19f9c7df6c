/*
 * Checks what a scan reports about projects and their repositories: the git status, the cleanable
 * items with their confidence and notes, and whether the whole project may be offered for removal.
 * Most tests build a repository or a folder tree in a temporary place, run a scan over it with
 * recordScan, and then read the recorded events by the project's canonical path. Others call the
 * examiner directly with findings made by hand, so that one fact at a time decides. Where the
 * conduct of git itself matters, a fake git script logs, delays, breaks or imitates the real one.
 * Table-driven suites pair each case with its expected outcome, and their setup must be finished
 * before the scan starts.
 */
#include "core/scan/ScanEngineTestSupport.h"
#include "core/scan/WholeProjectCases.h"

#include "git/CanonicalURL.h"
#include "scan/NestedRepositories.h"
#include "scan/ProjectExaminer.h"

#include "support/FakeTools.h"
#include "support/FixtureTree.h"
#include "support/GitRepoBuilder.h"
#include "support/RefusingOpener.h"
#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vellumtide;
using namespace vellumtide::test;
using testsupport::makeTree;

namespace {

// Leaves the other fields of the details at their defaults, so the tests that build findings by
// hand state only the status.
GitDetails detailsWith(GitStatus status)
{
    GitDetails details;
    details.status = status;
    return details;
}

// Answers false both when the project has no items and when none of them is the whole project. The
// first case also records a test failure, so a missing project can't pass for one that is rightly
// not offered.
bool offersWholeProject(const RecordedScan& log, const QString& projectPath)
{
    // The log is looked up by canonical path, which can differ from the path the test built when
    // the temporary folder is reached through a symbolic link.
    const std::optional<QList<CleanableItem>> items = log.itemsOf(canonical(projectPath));
    // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and can't
    // stand in a function that returns bool.
    EXPECT_TRUE(items) << "no items for " << qPrintable(projectPath);
    return items && std::any_of(items->cbegin(), items->cend(), [](const CleanableItem& item) {
        return item.kind == ArtifactKind::wholeProject;
    });
}

// Every test runs git with a home of its own, so no configuration of the machine leaks in.
class ProjectExaminerTest : public ::testing::Test {
protected:
    TempHome home;
};

} // namespace

// One local branch as text with two NUL characters between three fields: the branch name, its
// upstream ref and how the two differ. An empty third field means they are level.
struct BranchLineCase {
    const char* name;
    QString line;
    bool pushed;
};

// Has no temporary home, since isBranchPushed is called on a string alone and no git runs.
class BranchLineTest : public ::testing::TestWithParam<BranchLineCase> { };

TEST_P(BranchLineTest, TellsWhetherTheBranchHasNothingUnpushed)
{
    EXPECT_EQ(ProjectExaminer::isBranchPushed(GetParam().line), GetParam().pushed);
}

// Each %1 becomes a NUL, which could not be typed into the literal because the QString would end
// there. "main", "refs/remotes/origin/main" and "[behind 4]" count as pushed: the remote holds all
// the branch has and 4 commits more. The count must be a positive number that fits, so 0, -4,
// "four" and twenty nines are refused. So are a missing name or upstream, an upstream under
// refs/heads/, and two or four fields in place of three.
INSTANTIATE_TEST_SUITE_P(Lines, BranchLineTest,
    ::testing::Values(
        BranchLineCase { "inStep", QString("main%1refs/remotes/origin/main%1").arg(QChar(0)), true },
        BranchLineCase {
            "behind4", QString("main%1refs/remotes/origin/main%1[behind 4]").arg(QChar(0)), true },
        BranchLineCase {
            "behind0", QString("main%1refs/remotes/origin/main%1[behind 0]").arg(QChar(0)), false },
        BranchLineCase {
            "behindNothing", QString("main%1refs/remotes/origin/main%1[behind ]").arg(QChar(0)), false },
        BranchLineCase {
            "behindLetters", QString("main%1refs/remotes/origin/main%1[behind four]").arg(QChar(0)), false },
        BranchLineCase {
            "behindNegative", QString("main%1refs/remotes/origin/main%1[behind -4]").arg(QChar(0)), false },
        BranchLineCase { "behindTooMany",
            QString("main%1refs/remotes/origin/main%1[behind 99999999999999999999]").arg(QChar(0)), false },
        BranchLineCase { "ahead", QString("main%1refs/remotes/origin/main%1[ahead 2]").arg(QChar(0)), false },
        BranchLineCase { "aheadAndBehind",
            QString("main%1refs/remotes/origin/main%1[ahead 1, behind 2]").arg(QChar(0)), false },
        BranchLineCase { "gone", QString("main%1refs/remotes/origin/main%1[gone]").arg(QChar(0)), false },
        BranchLineCase { "noUpstream", QString("main%1%1").arg(QChar(0)), false },
        BranchLineCase { "noName", QString("%1refs/remotes/origin/main%1").arg(QChar(0)), false },
        BranchLineCase { "twoFields", QString("main%1refs/remotes/origin/main").arg(QChar(0)), false },
        BranchLineCase { "fourFields", QString("main%1refs/remotes/origin/main%1%1").arg(QChar(0)), false },
        BranchLineCase { "upstreamIsALocalBranch", QString("topic%1refs/heads/main%1").arg(QChar(0)), false },
        BranchLineCase { "empty", QString(), false }),
    [](const auto& info) { return std::string(info.param.name); });

// Takes the parameter through WithParamInterface, because ProjectExaminerTest already derives from
// ::testing::Test and TestWithParam would bring in a second copy of that base.
class WholeProjectTest : public ProjectExaminerTest,
                         public ::testing::WithParamInterface<WholeProjectCase> { };

TEST_P(WholeProjectTest, IsOfferedOnlyWhenNothingCouldBeLost)
{
    GitRepoBuilder repo = syncedProject();
    // The case alters a repository that would otherwise be offered, so a refusal can be put down
    // to this one change.
    GetParam().change(repo);

    const RecordedScan log = recordScan(repo.path());

    expectEngineOrder(log);
    EXPECT_EQ(offersWholeProject(log, repo.path()), GetParam().offered);
    // The recheck gives a reason against the offer, or nothing when the project may still go. It
    // has to agree with the scan in each case, or a project could be offered and then refused, or
    // the reverse, with nothing changed on disk.
    const std::optional<QString> recheck = ProjectExaminer::recheckWholeProject(canonical(repo.path()));
    EXPECT_EQ(!recheck.has_value(), GetParam().offered) << qPrintable(recheck.value_or("offered"));
}

INSTANTIATE_TEST_SUITE_P(Repositories, WholeProjectTest, ::testing::ValuesIn(wholeProjectCases()),
    [](const auto& info) { return std::string(info.param.name); });

// Starts from an unchanged synced project, whose items are expected to be node_modules and then
// the project itself.
TEST_F(ProjectExaminerTest, WholeProjectItemComesLastNamesTheProjectAndIsMeasuredWhole)
{
    GitRepoBuilder repo = syncedProject();
    const RecordedScan log = recordScan(repo.path());

    const QString url = canonical(repo.path());
    const QList<CleanableItem> items = *log.itemsOf(url);
    // Fatal, because the lines below index the list.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, "node_modules");
    const CleanableItem& whole = items[1];
    EXPECT_EQ(whole.kind, ArtifactKind::wholeProject);
    EXPECT_EQ(whole.confidence, CleanConfidence::reclonable);
    EXPECT_EQ(whole.url, url);
    EXPECT_EQ(whole.name, QDir(url).dirName());
    EXPECT_EQ(whole.projectID, log.project(url)->id);
    // Checked before the comparison, which could otherwise hold between two empty values.
    ASSERT_TRUE(whole.identity);
    // The item carries the identity of the folder that was examined, so a different folder later
    // found at the same path can be told apart from it.
    EXPECT_EQ(whole.identity, FileIdentity::of(url));
    EXPECT_EQ(log.detailsOf(url)->status, GitStatus::fullySynced());
    expectSizesMatchTheDisk(log);
}

// Logs every git run to a file, then runs the real git.
class GitRunLog {
public:
    GitRunLog()
    {
        // Appends the arguments as one line per run and then replaces the shell with git, so the
        // caller gets git's own output and exit code. The real git is named by its full path, as
        // the bare name could find this script again.
        m_tools.add("git", "printf '%s\\n' \"$*\" >> '" + m_log.toUtf8() + "'\nexec /usr/bin/git \"$@\"\n");
    }

    QStringList runs() const
    {
        QFile file(m_log);
        // The log file first appears with the first run, so a file that can't be opened is read as
        // no runs. The test for projects outside repositories relies on this.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Counts the runs whose argument line contains the text anywhere, so options before or after
    // it don't matter.
    qsizetype count(const QString& arguments) const
    {
        const QStringList all = runs();
        return std::count_if(
            all.cbegin(), all.cend(), [&](const QString& run) { return run.contains(arguments); });
    }

private:
    // Must stay declared before m_log, whose initializer asks it for the folder: members are
    // initialized in the order of their declaration.
    FakeTools m_tools;
    QString m_log = m_tools.folder() + "/runs.log";
};

TEST_F(ProjectExaminerTest, ProjectsOfOneRepositoryShareOneSetOfGitRuns)
{
    GitRepoBuilder repo = syncedProject();
    // With the package.json in the root this makes three projects in one repository, all committed
    // and pushed so that the status stays synced.
    repo.write("packages/a/package.json").write("packages/b/package.json").commit().push();
    GitRunLog git;

    const RecordedScan log = recordScan(repo.path());

    ASSERT_EQ(log.projects().size(), 3);
    // The details belong to the repository and not to the project, so both packages must show
    // exactly what the root shows.
    for (const Project& project : log.projects())
        EXPECT_EQ(log.detailsOf(project.url), log.detailsOf(canonical(repo.path())));
    // The status; the rest, branches and tags and the whole-project test included, is read in process.
    EXPECT_EQ(git.count("status --porcelain=v2"), 1);
    // Kept beside the total below, so that a branch listing handed back to git is named in the
    // failure and not only counted.
    EXPECT_EQ(git.count("for-each-ref"), 0);
    EXPECT_EQ(git.runs().size(), 1) << git.runs().join('\n').toStdString();
}

// A repository's configuration names a program that writes a marker file; a scan and the test made again
// before the Trash must never start it.
struct MarkerCase {
    // The arm function plants the program in the repository's configuration. It gets the marker's
    // path so that the script it writes can create that file when started.
    const char* name;
    std::function<void(GitRepoBuilder&, const QString& marker)> arm;
};

class RepositoryProgramTest : public ProjectExaminerTest, public ::testing::WithParamInterface<MarkerCase> {
public:
    // Writes an executable shell script into the repository's scratch folder and gives its path.
    // It is public and static because the case table's lambdas call it from outside the fixture
    // and without an instance.
    static QString script(const GitRepoBuilder& repo, const QString& name, const QByteArray& body)
    {
        const QString path = repo.scratchPath() + "/" + name;
        QFile file(path);
        // The body must not be empty for this to say anything about it: the check is only that
        // something was written, and the interpreter line alone meets it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n" + body) > 0);
        // Without the owner's execute permission git could not start the script, and the test
        // would pass without proving anything.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
};

TEST_P(RepositoryProgramTest, NeverRuns)
{
    GitRepoBuilder repo = syncedProject();
    const QString marker = repo.scratchPath() + "/ran";
    GetParam().arm(repo, marker);
    // Git commands in the setup can run configured programs too, for example a clean filter while
    // staging. A marker left by the setup would make the last check fail for the wrong reason.
    ASSERT_FALSE(QFile::exists(marker)) << "the setup ran it";

    // The scan and the recheck read the repository separately, so both are run before the marker
    // is looked for.
    expectEngineOrder(recordScan(repo.path()));
    ProjectExaminer::recheckWholeProject(canonical(repo.path()));

    EXPECT_FALSE(QFile::exists(marker));
}

// Makes git compare the file's content on the next status, where a filter would run.
void touchLongAgo(const QString& path)
{
    // setFileTime works only on an open file. ReadWrite leaves the content as it is, where
    // WriteOnly would truncate it and turn the file into a real change.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Git trusts its index as long as a file's size and time match what was recorded. A time in
    // 2001 matches no file just written, so git has to read the content again, and that is when it
    // passes it through a clean filter.
    ASSERT_TRUE(file.setFileTime(
        QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime));
}

INSTANTIATE_TEST_SUITE_P(Programs, RepositoryProgramTest,
    ::testing::Values(MarkerCase { "fileSystemMonitor",
                          [](GitRepoBuilder& repo, const QString& marker) {
                              // git status asks the program named by core.fsmonitor which files
                              // changed. The script leaves the marker first and then fails, so
                              // even a start whose answer git discards would be seen.
                              repo.config("core.fsmonitor",
                                  RepositoryProgramTest::script(
                                      repo, "monitor", "touch '" + marker.toUtf8() + "'\nexit 1\n"));
                          } },
        MarkerCase { "signatureDisplay",
            [](GitRepoBuilder& repo, const QString& marker) {
                // Plays gpg for one commit: it swallows the commit text on standard input, reports
                // SIG_CREATED on standard error, where git looks for it, and prints a signature
                // block. A real key is not needed that way.
                repo.config("gpg.program",
                    RepositoryProgramTest::script(repo, "signer",
                        "cat >/dev/null\necho '[GNUPG:] SIG_CREATED D 1 8 00 0 X' >&2\necho '-----BEGIN PGP "
                        "SIGNATURE-----'\n"
                        "echo x\necho '-----END PGP SIGNATURE-----'\n"));
                // An empty commit is enough, since only its signature matters here.
                repo.git({ "commit", "--quiet", "--allow-empty", "-S", "-m", "signed" });
                // HEAD ends up detached on the signed commit, one below the pushed tip, so reading
                // the head means reading the commit whose signature could be checked.
                repo.commit("on top").push().checkout(
                    "HEAD~1"); // a head no branch names: its date is read apart
                // Swapped in only after signing. With this script in place any earlier, the commit
                // itself would have run it and left the marker.
                repo.config("gpg.program",
                    RepositoryProgramTest::script(
                        repo, "verifier", "touch '" + marker.toUtf8() + "'\nexit 1\n"));
                // Makes git log verify signatures, and so start gpg.program, without being asked
                // on the command line.
                repo.config("log.showSignature", "true");
            } },
        MarkerCase { "cleanFilter",
            [](GitRepoBuilder& repo, const QString& marker) {
                // The attribute is committed while no filter named mark is configured, when git
                // ignores it. Configuring the filter first would run it during staging.
                repo.write(".gitattributes", "*.json filter=mark\n").commit().push();
                // Ends in cat, so the filter hands the content on unchanged: if it did run, the
                // file would still look clean and only the marker would tell.
                repo.config("filter.mark.clean",
                    RepositoryProgramTest::script(repo, "clean", "touch '" + marker.toUtf8() + "'\ncat\n"));
                touchLongAgo(repo.filePath("package.json"));
            } },
        MarkerCase { "cleanFilterOfASubmodule",
            [](GitRepoBuilder& repo, const QString& marker) {
                GitRepoBuilder submodule = addSyncedSubmodule(repo);
                // Here the attribute and the filter belong to the submodule, which has a
                // configuration of its own that the outer repository's does not show.
                submodule.write(".gitattributes", "*.c filter=mark\n").commit().push("origin");
                // Records the submodule's new commit in the outer repository, which would
                // otherwise show the submodule as changed.
                repo.commit("record lib").push();
                // The script lies in the outer repository's scratch folder, outside both working
                // trees, so it is no untracked file in either.
                submodule.config("filter.mark.clean",
                    RepositoryProgramTest::script(repo, "clean", "touch '" + marker.toUtf8() + "'\ncat\n"));
                touchLongAgo(submodule.filePath("lib.c"));
            } },
        MarkerCase { "cleanFilterIncludedUnderAConditionOnlyGitReads",
            [](GitRepoBuilder& repo, const QString& marker) {
                // The filter is defined in a separate file, so someone reading only the
                // repository's own configuration would find no filter.mark there.
                repo.write(".gitattributes", "*.json filter=mark\n").commit().push();
                const QString included = repo.scratchPath() + "/included.config";
                QFile file(included);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("[filter \"mark\"]\n\tclean = "
                    + RepositoryProgramTest::script(repo, "clean", "touch '" + marker.toUtf8() + "'\ncat\n")
                          .toUtf8()
                    + "\n");
                // Flushes the text to disk before git reads the file for the first time.
                file.close();
                // Git splits a key at its first and last dots, so the section is includeIf, the
                // variable is path and the condition between them is "hasconfig:remote.*.url:**".
                // It holds when some remote has a URL matching **, which the pushed repository's
                // remote does.
                repo.config("includeIf.hasconfig:remote.*.url:**.path", included);
                touchLongAgo(repo.filePath("package.json"));
            } },
        MarkerCase { "processFilter",
            [](GitRepoBuilder& repo, const QString& marker) {
                repo.write(".gitattributes", "*.json filter=mark\n").commit().push();
                // A process filter is started once and then spoken to over a protocol. This script
                // leaves the marker and quits before the first exchange, which is enough to show
                // that it was started.
                repo.config("filter.mark.process",
                    RepositoryProgramTest::script(
                        repo, "process", "touch '" + marker.toUtf8() + "'\nexit 1\n"));
                // Turns a failing filter into an error, where git would otherwise carry on with
                // the unfiltered content.
                repo.config("filter.mark.required", "true");
                touchLongAgo(repo.filePath("package.json"));
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectExaminerTest, FolderGitCouldNotReadWithholdsTheOffer)
{
    GitRepoBuilder repo = syncedProject();
    FakeTools tools; // git as it warns about a folder it cannot open, and still succeeds
    // Runs git first and keeps its exit code, then adds the warning on standard error for status
    // runs only. Output and exit code are those of a clean repository, so the warning is the one
    // sign that part of the tree was not seen.
    tools.add("git",
        "/usr/bin/git \"$@\"; code=$?\ncase \"$*\" in *status*) echo \"warning: could not open directory "
        "'private/': Permission denied\" >&2;; esac\nexit $code\n");

    const RecordedScan log = recordScan(repo.path());

    // The status stays synced, as git reported it, while the offer is withheld: the warning counts
    // against removing the folder and not against the status.
    EXPECT_EQ(log.detailsOf(canonical(repo.path()))->status, GitStatus::fullySynced());
    EXPECT_FALSE(offersWholeProject(log, repo.path()));
}

TEST_F(ProjectExaminerTest, FolderWhoseListingFailsWithholdsTheOfferAsAnUnreadableOneDoes)
{
    GitRepoBuilder repo;
    // vendor is committed and not ignored, so the repository is fully synced and nothing but the
    // failing folder can stand against the offer.
    repo.write("package.json", "{}\n").write("vendor/lib/index.js", "x\n");
    repo.commit("first").addBareRemote();
    repo.push();
    // The walk opens the folder by its name, the offer's check by its path.
    const QSet<QByteArray> vendor { "vendor", QFile::encodeName(canonical(repo.path()) + "/vendor") };

    // The same repository with the normal opener is offered, which shows that the refusals below
    // come from the openers.
    EXPECT_TRUE(offersWholeProject(recordScan(repo.path()), repo.path()));
    // The first opener fails to open the folder, the second lets it be opened but not listed. A
    // listing cut short could pass for an empty folder, so both must lead to the same refusal.
    for (const DirectoryOpener& opener : { testsupport::refusing(vendor), testsupport::unlistable(vendor) })
        EXPECT_FALSE(offersWholeProject(recordScan(repo.path(), {}, { .opener = opener }), repo.path()));
}

// Counts the folders opened through it, by their paths.
class CountingOpener {
public:
    // The returned function keeps a pointer to this object, so the object has to outlive the scan
    // that uses it.
    DirectoryOpener opener()
    {
        return [this](int fd, const char* name) {
            const int opened = DirectoryReader::openDirectoryAt(fd, name);
            // Counted only on success, while fd is still open, because count may need it to find
            // the parent's path.
            if (opened >= 0) count(fd, name);
            return opened;
        };
    }

    int opensOf(const QString& path) const
    {
        // The counts are written from whichever worker opens a folder, so reading takes the same
        // lock. A path that was not opened gives 0.
        std::lock_guard lock(m_mutex);
        return m_opens.value(QFile::encodeName(path));
    }

private:
    void count(int fd, const char* name)
    {
        QByteArray path(name);
        // An absolute name is already the path. A relative one is joined to the folder behind fd,
        // which Linux shows as a link under /proc/self/fd: if descriptor 7 is /tmp/x/app, the name
        // "dist" is counted as /tmp/x/app/dist.
        if (!path.startsWith('/')) {
            char parent[4096];
            const ssize_t length = ::readlink(
                QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), parent, sizeof parent);
            // readlink adds no terminating NUL, so the length it returns bounds the text. On
            // failure it returns -1, which is taken as an empty parent.
            path = QByteArray(parent, length > 0 ? length : 0) + '/' + path;
        }
        // Taken only now, so that workers don't wait for each other while the path is looked up.
        std::lock_guard lock(m_mutex);
        ++m_opens[path];
    }

    // Mutable so that the const opensOf can lock it.
    mutable std::mutex m_mutex;
    QHash<QByteArray, int> m_opens;
};

// Both cases use the same tree and expect the same open counts. They differ only in whether the
// project is also offered, and so measured, as a whole.
struct ListedOnceCase {
    const char* name;
    bool synced; // offered whole: measured in one walk with its items, and searched for repositories inside
};

class ItemFoldersListedOnceTest : public ProjectExaminerTest,
                                  public ::testing::WithParamInterface<ListedOnceCase> { };

// The look through an item rides on the walk that measures it: a scan opens each of an item's folders once
// for the two, and the whole-project test's search for repositories passes by the items whose look saw none.
TEST_P(ItemFoldersListedOnceTest, EveryFolderOfAnItemIsOpenedOnceForItsSizeAndItsLook)
{
    GitRepoBuilder repo;
    // Sets up two items, node_modules and dist, with nested, hidden and scoped folders, so that a
    // second walk over any part of them would show up in the counts.
    repo.write(
            "package.json", "{\"scripts\":{\"build\":\"vite build\"},\"devDependencies\":{\"vite\":\"5\"}}\n")
        .write(".gitignore", "node_modules/\ndist/\n")
        .write("src/main.js", "x\n")
        .write("node_modules/vite/package.json", "{}\n")
        .write("node_modules/vite/dist/node/cli.js", "x\n")
        .write("node_modules/.bin/README", "x\n")
        .write("node_modules/@scope/tool/lib/index.js", "x\n")
        .write("node_modules/.package-lock.json", hiddenLockfile({ "vite", "@scope/tool" }))
        .write("dist/index.html", "<html></html>\n")
        .write("dist/assets/app.js", "x\n")
        .write("dist/assets/fonts/a.woff2", "x\n");
    repo.commit("first").addBareRemote();
    repo.push();
    // Changes a tracked file without committing it. That makes the repository dirty, so the whole
    // project is not offered and the items have to be measured by themselves.
    if (!GetParam().synced) repo.write("src/main.js", "changed\n");
    const QString url = canonical(repo.path());
    CountingOpener counting;

    const RecordedScan log = recordScan(repo.path(), {}, { .opener = counting.opener() });

    expectEngineOrder(log);
    expectSizesMatchTheDisk(log);
    EXPECT_EQ(offersWholeProject(log, repo.path()), GetParam().synced);
    const std::optional<QList<CleanableItem>> items = log.itemsOf(url);
    ASSERT_TRUE(items);
    QStringList folders;
    for (const CleanableItem& item : *items) {
        // The whole project contains the other items, so listing its folders would add theirs a
        // second time, along with folders that belong to no item.
        if (item.kind == ArtifactKind::wholeProject) continue;
        folders.append(item.url);
        // QDir::Hidden is needed for node_modules/.bin, which the iterator would otherwise leave
        // out.
        QDirIterator below(
            item.url, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (below.hasNext())
            folders.append(below.next());
    }
    // Guards the loop below against checking too little. node_modules gives 8: itself, vite,
    // vite/dist, vite/dist/node, .bin, @scope, @scope/tool and @scope/tool/lib. dist gives 3:
    // itself, assets and assets/fonts.
    EXPECT_EQ(folders.size(), 11);
    for (const QString& folder : folders)
        EXPECT_EQ(counting.opensOf(folder), 1) << qPrintable(folder);
}

INSTANTIATE_TEST_SUITE_P(Projects, ItemFoldersListedOnceTest,
    ::testing::Values(
        ListedOnceCase { "measuredWithTheWholeProject", true }, ListedOnceCase { "measuredAlone", false }),
    [](const auto& info) { return std::string(info.param.name); });

// Git's launches wait on each other in the kernel when many start at once: a scan runs half as many side by
// side as it walks with, while the other workers measure.
TEST_F(ProjectExaminerTest, GitRunsAtMostHalfAsManyAtOnceAsTheScanIsWide)
{
    QTemporaryDir dir;
    for (int index = 0; index < 8; ++index)
        ASSERT_TRUE(QDir().rename(syncedProject().path(), dir.path() + QStringLiteral("/repo%1").arg(index)));
    const QTemporaryDir marks;
    FakeTools tools;
    // Each run notes how many runs are under way with it, itself included, and lasts a moment.
    tools.add("git",
        QStringLiteral("touch '%1/run.'$$; ls '%1' | grep -c '^run\\.' >> '%1.counts'; sleep 0.05; "
                       "rm -f '%1/run.'$$\nexec /usr/bin/git \"$@\"\n")
            .arg(marks.path())
            .toUtf8());

    ScanEngine::Parameters parameters;
    // Eight repositories against a width of 4 leave more git runs waiting than may start, so a
    // missing limit would show in the counts.
    parameters.width = 4;
    parameters.gitRunCountsFor = 60; // however slowly a busy machine starts them
    const RecordedScan log = recordScan(dir.path(), {}, parameters);

    QFile counts(marks.path() + ".counts");
    ASSERT_TRUE(counts.open(QIODevice::ReadOnly));
    const QList<QByteArray> seen = counts.readAll().trimmed().split('\n');
    // One line per repository. A missing line would mean that some run escaped the count, and the
    // limit below would prove less.
    EXPECT_EQ(seen.size(), 8);
    for (const QByteArray& underWay : seen)
        EXPECT_LE(underWay.toInt(), ScanEngine::gitWidth(4));
    // The tally lies beside the temporary folder and not in it, where the scripts' ls would list
    // it, so QTemporaryDir does not remove it.
    QFile::remove(marks.path() + ".counts");
}

TEST_F(ProjectExaminerTest, ItemsOfARepositoryComeWithoutWaitingForOthers)
{
    QTemporaryDir dir;
    // Both builders stay alive to the end of the test, though their repositories are renamed into
    // one folder to be scanned together.
    GitRepoBuilder slow = syncedProject();
    GitRepoBuilder quick = syncedProject();
    ASSERT_TRUE(QDir().rename(slow.path(), dir.path() + "/slow"));
    ASSERT_TRUE(QDir().rename(quick.path(), dir.path() + "/quick"));
    // git answers in the slow repository only once some project's items are out (or after 10 s, so a scan
    // that waits for every repository still ends, with its items after the slow status).
    const QTemporaryDir marks;
    // The file's existence is the signal between the scan's events and the waiting git script; its
    // content is not read.
    const QString gate = marks.filePath("items-are-out");
    FakeTools tools;
    // The script knows the slow repository by its path among git's arguments. It polls at most
    // 1000 times for 0.01 s, which makes the 10 s limit, and then runs the real git in either
    // case.
    tools.add("git",
        QStringLiteral("case \"$*\" in *slow*) n=0; while [ ! -e '%1' ] && [ $n -lt 1000 ]; do sleep 0.01; "
                       "n=$((n+1)); done;; esac\nexec /usr/bin/git \"$@\"\n")
            .arg(gate)
            .toUtf8());
    const auto openGateOnItems = [&gate](const ScanEvent& event) {
        // Opening for writing creates the file, and the temporary QFile closes it at once.
        if (is<ScanEvents::ItemsClassified>(event)) QFile(gate).open(QIODevice::WriteOnly);
        return false;
    };

    ScanEngine::Parameters parameters;
    parameters.width = 2;
    const RecordedScan log = recordScan(dir.path(), {}, parameters, openGateOnItems);

    expectEngineOrder(log);
    // Gives the position of a project's first status event. With no such event it gives the number
    // of events, a position after all of them, so a missing status of the quick repository fails
    // the last check.
    const auto statusOf = [&log, &dir](const QString& name) {
        const Project* project = log.project(canonical(dir.path() + "/" + name));
        for (size_t i = 0; i < log.events.size(); ++i)
            if (const auto* status = std::get_if<ScanEvents::GitStatusUpdated>(&log.events[i]))
                if (project && status->projectID == project->id) return i;
        return log.events.size();
    };
    const std::vector<size_t> items = log.positions<ScanEvents::ItemsClassified>();
    // Two item events, one per project. The check is fatal because front() needs at least one.
    ASSERT_EQ(items.size(), 2u);
    // Together the two checks fix the order: the quick status, then the first items, then the slow
    // status. Had the scan waited for both repositories, the slow status would stand before the
    // first items.
    EXPECT_LT(items.front(), statusOf("slow")) << "the quick repository's items waited for the slow one";
    EXPECT_LT(statusOf("quick"), items.front());
}

TEST_F(ProjectExaminerTest, ProjectsOutsideRepositoriesRunNoGit)
{
    QTemporaryDir dir;
    // No .git anywhere above the project within the scanned folder, so there is no repository to
    // ask about.
    makeTree(dir.path(), { "site/package.json", "site/build/", "site/node_modules/" });
    GitRunLog git;

    const RecordedScan log = recordScan(dir.path());

    const QString site = canonical(dir.path() + "/site");
    EXPECT_EQ(log.detailsOf(site), GitDetails::notARepo());
    // A summary reads name, kind, confidence. build gets only caution here; the next test expects
    // safe for it, with .gitignore naming it and a CMakeLists.txt beside it.
    EXPECT_EQ(itemSummaries(*log.itemsOf(site)),
        QStringList({ "build:buildOutput:caution", "node_modules:dependencies:safe" }));
    EXPECT_TRUE(git.runs().isEmpty());
}

TEST_F(ProjectExaminerTest, IgnoredFoldersAreTrustedInsideARepository)
{
    GitRepoBuilder repo = syncedProject();
    repo.write(".gitignore", "node_modules/\nbuild/\nlogs/\n")
        .write("CMakeLists.txt", "project(app C)\n")
        .commit()
        .push();
    // Written after the push. build and logs are ignored, dist is not, so it is an untracked
    // folder that git knows nothing about.
    repo.write("build/CMakeFiles/app.dir/app.c.o").write("dist/app.js").write("logs/today.log");

    const RecordedScan log = recordScan(repo.path());

    // Being ignored helps only a folder of a known kind. build is both and comes out safe, dist is
    // known but not ignored and gets caution, and logs is ignored but of unknown kind and is
    // marked as just that.
    EXPECT_EQ(itemSummaries(*log.itemsOf(canonical(repo.path()))),
        QStringList({ "build:buildOutput:safe", "dist:buildOutput:caution", "logs:unknown:ignoredButUnknown",
            "node_modules:dependencies:safe" }));
}

TEST_F(ProjectExaminerTest, FolderHoldingARepositoryOfItsOwnIsNotSafe)
{
    GitRepoBuilder repo = syncedProject();
    repo.write("go.mod", "module example.com/app\n")
        .write(".gitignore", "node_modules/\nvendor/\n")
        .commit()
        .push();
    // vendor is ignored, so the outer repository's status says nothing about the one inside. Only
    // looking into the folder can find it.
    repo.nested("vendor/other").write("lib.go").commit();
    repo.write("vendor/modules.txt");

    const RecordedScan log = recordScan(repo.path());

    const QList<CleanableItem> items = *log.itemsOf(canonical(repo.path()));
    EXPECT_EQ(itemSummaries(items),
        QStringList({ "node_modules:dependencies:safe", "vendor:dependencies:caution" }));
    // Also checks that the finding stays with vendor and leaves node_modules without a note. The
    // path in the note is relative to the item, hence "other" and not "vendor/other".
    for (const CleanableItem& item : items)
        EXPECT_EQ(item.note, item.name == "vendor" ? "holds a repository of its own at other" : "")
            << qPrintable(item.name);
}

// A package the user cloned into node_modules to work on, with a change of their own not committed: in a
// scoped package's folder two levels down, in a project inside git or outside it. The folder is offered with
// caution and says why, never pre-selected.
struct ClonedPackageCase {
    // The package is a path below node_modules. A scoped name such as @acme/widget puts the clone
    // two levels down instead of one.
    const char* name;
    bool projectInGit;
    const char* package;
};

class ClonedPackageTest : public ProjectExaminerTest,
                          public ::testing::WithParamInterface<ClonedPackageCase> { };

TEST_P(ClonedPackageTest, KeepsNodeModulesFromBeingPreselected)
{
    QTemporaryDir plain;
    GitRepoBuilder repo = syncedProject();
    const QString project = GetParam().projectInGit ? repo.path() : plain.path();
    // Outside git the project is built from bare files. Inside git the synced project already
    // brings its package.json and node_modules.
    if (!GetParam().projectInGit) makeTree(project, { "package.json", "node_modules/dep/index.js" });
    const QString clone = project + "/node_modules/" + GetParam().package;
    makeTree(clone, { "index.js" });
    // npm names a package it installed from a repository as any other.
    ASSERT_TRUE(writeHiddenLockfile(project + "/node_modules", { "dep", GetParam().package }));
    // Runs git in the clone and gives its exit code, where 0 is success. The identity is passed on
    // the command line because a commit needs one and the test's own home may hold none.
    const auto git = [&clone](const QStringList& arguments) {
        return QProcess::execute("git",
            QStringList { "-C", clone, "-c", "user.name=U", "-c", "user.email=u@example.com" } + arguments);
    };
    ASSERT_EQ(git({ "init", "-q" }), 0);
    ASSERT_EQ(git({ "add", "-A" }), 0);
    ASSERT_EQ(git({ "commit", "-qm", "mine" }), 0);
    // The change comes after the commit, so it exists only in the working tree and would be lost
    // with the folder.
    QFile change(clone + "/index.js");
    ASSERT_TRUE(change.open(QIODevice::WriteOnly) && change.write("module.exports = 2;\n") > 0);
    change.close();

    const RecordedScan log = recordScan(project);

    const std::optional<QList<CleanableItem>> items = log.itemsOf(canonical(project));
    ASSERT_TRUE(items);
    // Searched by name, since the list may hold other items whose position this test does not care
    // about.
    const auto modules = std::find_if(items->cbegin(), items->cend(),
        [](const CleanableItem& item) { return item.name == "node_modules"; });
    ASSERT_NE(modules, items->cend());
    EXPECT_NE(modules->confidence, CleanConfidence::safe);
    // For the scoped cases this reads "holds @acme/widget, a checkout that has uncommitted
    // changes", with the path relative to node_modules.
    EXPECT_EQ(modules->note,
        QStringLiteral("holds %1, a checkout that has uncommitted changes").arg(GetParam().package));
}

INSTANTIATE_TEST_SUITE_P(Packages, ClonedPackageTest,
    ::testing::Values(ClonedPackageCase { "scopedInARepository", true, "@acme/widget" },
        ClonedPackageCase { "scopedOutsideGit", false, "@acme/widget" },
        ClonedPackageCase { "plainOutsideGit", false, "widget" }),
    [](const auto& info) { return std::string(info.param.name); });

// A JavaScript action keeps its node_modules in git: taking the folder would delete what the repository
// holds. No remote here, so that only the items are in question.
TEST_F(ProjectExaminerTest, AFolderHoldingFilesGitTracksIsNeverSafe)
{
    GitRepoBuilder repo;
    // node_modules is committed here and missing from .gitignore. The lockfile names both
    // packages, so the tracked files alone are left to hold the folder back.
    repo.write("package.json", "{ \"scripts\": { \"build\": \"ncc build index.js\" } }\n")
        .write("action.yml", "runs:\n  using: node20\n")
        .write("node_modules/dep/index.js", "x\n")
        .write("node_modules/dep/package.json", "{}\n")
        .write("node_modules/@scope/tool/index.js", "y\n")
        .write("node_modules/.package-lock.json", hiddenLockfile({ "dep", "@scope/tool" }))
        .write(".gitignore", "dist/\n")
        .commit();
    // Created after the commit, so neither is tracked. dist is ignored and serves as the item that
    // stays safe.
    makeTree(repo.path(), { "dist/index.js", "node_modules_old/x.js" });

    const RecordedScan log = recordScan(repo.path());

    const QList<CleanableItem> items = *log.itemsOf(canonical(repo.path()));
    EXPECT_EQ(
        itemSummaries(items), QStringList({ "dist:buildOutput:safe", "node_modules:dependencies:caution" }));
    // The four are the two files of dep, the one of @scope/tool and .package-lock.json. value()
    // gives a default item when the list is too short, so the check fails without reading past the
    // end.
    EXPECT_EQ(items.value(1).note, "git tracks 4 files in it");
    EXPECT_EQ(items.value(0).note, "") << "a neighbour whose name starts alike is not counted";
}

// A clone someone edited, however deep in an item, is work that exists nowhere else.
struct DeepCloneCase {
    const char* name;
    QStringList files; // of the project, outside any repository
    // Its parent folders are made by the test; the last component must not be among the files, as
    // the clone is renamed to that name.
    QString clone; // relative to the project; made a repository with an uncommitted change
    QString item;
    QString note;
    QStringList recorded = {}; // the packages npm's record in the item names, written after the clone
};

class DeepCloneTest : public ProjectExaminerTest, public ::testing::WithParamInterface<DeepCloneCase> { };

TEST_P(DeepCloneTest, HoldsTheItemBack)
{
    QTemporaryDir dir;
    const QString project = dir.path() + "/app";
    makeTree(project, GetParam().files);
    GitRepoBuilder outer;
    GitRepoBuilder clone = outer.nested(QStringLiteral("gem"));
    // The first content is committed and the second is not, which leaves exactly one uncommitted
    // change in the clone.
    clone.write("lib/g.rb", "1\n").commit().write("lib/g.rb", "2\n");
    // Makes only the clone's parent. QDir::rename doesn't create missing folders, and it fails
    // when the target already exists.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(project + "/" + GetParam().clone).path()));
    ASSERT_TRUE(QDir().rename(clone.path(), project + "/" + GetParam().clone));
    if (!GetParam().recorded.isEmpty()) {
        ASSERT_TRUE(writeHiddenLockfile(project + "/" + GetParam().item, GetParam().recorded));
    }

    const RecordedScan log = recordScan(project);

    const std::optional<QList<CleanableItem>> items = log.itemsOf(canonical(project));
    ASSERT_TRUE(items);
    const auto item = std::find_if(items->cbegin(), items->cend(),
        [name = GetParam().item](const CleanableItem& found) { return found.name == name; });
    ASSERT_NE(item, items->cend());
    EXPECT_EQ(item->confidence, CleanConfidence::caution);
    EXPECT_EQ(item->note, GetParam().note);
}

// Notes give the clone's path without the item:
// "vendor/bundle/ruby/3.2.0/bundler/gems/mygem-abc123" in the item "vendor" becomes
// "bundle/ruby/3.2.0/bundler/gems/mygem-abc123". The vendor case has a second part after a
// semicolon, since the project is in no repository. The node_modules case is the one with a
// lockfile, and its note speaks of uncommitted changes.
INSTANTIATE_TEST_SUITE_P(Clones, DeepCloneTest,
    ::testing::Values(
        DeepCloneCase { "a Rails app's git-sourced gem after bundle open",
            { "Gemfile", "config.ru", "Rakefile", "vendor/bundle/ruby/3.2.0/gems/rack-3.0/lib/rack.rb" },
            "vendor/bundle/ruby/3.2.0/bundler/gems/mygem-abc123", "vendor",
            "holds a repository of its own at bundle/ruby/3.2.0/bundler/gems/mygem-abc123; not in a git "
            "repository: vendor may hold your own files" },
        DeepCloneCase { "a package's fork six folders down", { "package.json", "node_modules/a/index.js" },
            "node_modules/a/node_modules/b/vendor/my-fork", "node_modules",
            "holds a/node_modules/b/vendor/my-fork, a checkout that has uncommitted changes",
            { "a", "a/node_modules/b" } },
        DeepCloneCase { "a virtual environment's editable checkout", { "pyproject.toml", ".venv/pyvenv.cfg" },
            ".venv/src/mylib", ".venv", "holds a repository of its own at src/mylib" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// A project at any depth in an item is someone's work too, but the packages the item's tool unpacks there
// carry markers of their own and are the tool's. The repository is clean and ignores the item, so that only
// what lies inside it decides.
struct WorkInItemCase {
    // The note decides both expectations: with a text the item must get caution and carry exactly
    // that text, and without one it must be safe and carry none.
    const char* name;
    QStringList committed; // the project's own files
    QString item;
    QStringList inside; // relative to the item
    QString note; // empty: pre-selected
    // Relative to the item: where the item's tool cloned a repository, clean and at a commit its remote
    // has; the files of `inside` below it come with the clone.
    QStringList clones = {};
};

class WorkInItemTest : public ProjectExaminerTest, public ::testing::WithParamInterface<WorkInItemCase> { };

TEST_P(WorkInItemTest, HoldsTheItemBackOnlyForTheUsersOwn)
{
    // The project configures the tool that makes the item, as a real one does.
    const auto configured = [](const QString& file) -> QByteArray {
        // A package.json gets a build script and a pyproject.toml a build backend, so the folders
        // those tools fill can be traced to the project. The other marker files need only exist.
        if (file == "package.json")
            return "{ \"scripts\": { \"build\": \"ng-packagr -p ng-package.json\" } }\n";
        if (file == "pyproject.toml") return "[build-system]\nrequires = [\"setuptools\"]\n";
        return "{}\n";
    };
    GitRepoBuilder repo;
    for (const QString& file : GetParam().committed)
        repo.write(file, configured(file));
    // The trailing slash makes the pattern match folders only. The file is committed before
    // anything is put into the item, so that the item's files stay out of the index.
    repo.write(".gitignore", (GetParam().item + "/\n").toUtf8()).commit();
    for (const QString& clone : GetParam().clones) {
        // A release is built inside its checkout, into the folder the project ignores.
        GitRepoBuilder source = repo.sibling(QString(clone).replace(u'/', u'-'));
        source.write(".gitignore", "target/\n");
        for (const QString& file : GetParam().inside)
            if (file.startsWith(clone + "/")) source.write(file.mid(clone.size() + 1));
        source.commit();
        // Cloning must come before the item's other files are written, because git refuses to
        // clone into an existing folder that isn't empty.
        repo.git({ "clone", "-q", source.path(), GetParam().item + "/" + clone });
    }
    // Terraform, Composer and pip name what they installed in their own lists.
    const auto recorded = [](const QString& file) -> QByteArray {
        // These records give paths from different starting points. Composer's "../monolog/monolog"
        // starts at vendor/composer and so means vendor/monolog/monolog, pip's RECORD starts at
        // site-packages, and Terraform's Dir starts at the project's root.
        if (file == "composer/installed.json")
            return "{\"packages\":[{\"name\":\"monolog/monolog\",\"install-path\":\"../monolog/"
                   "monolog\"}]}\n";
        if (file.endsWith("dist-info/RECORD")) return "legacy/setup.py,,\nlegacy-1.0.dist-info/RECORD,,\n";
        if (file == ".package-lock.json") return hiddenLockfile({ "a" });
        if (file == "modules/modules.json")
            return "{\"Modules\":[{\"Key\":\"\",\"Source\":\"\",\"Dir\":\".\"},{\"Key\":\"vpc\","
                   "\"Source\":\"git::https://example.com/vpc.git\",\"Dir\":\".terraform/modules/vpc\"}]}\n";
        return "content\n";
    };
    for (const QString& file : GetParam().inside)
        repo.write(GetParam().item + "/" + file, recorded(file));

    const RecordedScan log = recordScan(repo.path());

    const std::optional<QList<CleanableItem>> items = log.itemsOf(canonical(repo.path()));
    ASSERT_TRUE(items);
    const auto item = std::find_if(items->cbegin(), items->cend(),
        [name = GetParam().item](const CleanableItem& found) { return found.name == name; });
    ASSERT_NE(item, items->cend());
    EXPECT_EQ(item->confidence, GetParam().note.isEmpty() ? CleanConfidence::safe : CleanConfidence::caution);
    EXPECT_EQ(item->note, GetParam().note);
}

// Cases with a note hold something the tool did not make, often right beside what it did: in
// .next, dev/package.json is accepted and dev/scratch is not. In Maven's target, the recorded
// clone "checkout" is accepted while "checkouts/fork" is reported. Cases with an empty note list
// what the tools themselves leave behind, and a rule made stricter shows up there first.
INSTANTIATE_TEST_SUITE_P(Items, WorkInItemTest,
    ::testing::Values(WorkInItemCase { "a tool started inside a CMake build folder", { "CMakeLists.txt" },
                          "build", { "CMakeCache.txt", "tools/scratch/package.json" },
                          "holds a project of its own at tools/scratch" },
        WorkInItemCase { "a crate kept in Cargo's target", { "Cargo.toml" }, "target",
            { "debug/app", "experiments/parser/Cargo.toml" },
            "holds a project of its own at experiments/parser" },
        WorkInItemCase { "a project beside Next.js's standalone server", { "package.json" }, ".next",
            { "standalone/package.json", "notes/pyproject.toml" }, "holds a project of its own at notes" },
        WorkInItemCase { "an item that is a project itself", { "CMakeLists.txt" }, "build",
            { "package.json" }, "is a project of its own" },
        WorkInItemCase { "a project below Next.js's development output", { "package.json" }, ".next",
            { "package.json", "dev/package.json", "dev/scratch/package.json" },
            "holds a project of its own at dev/scratch" },
        WorkInItemCase { "a project beside Gradle's generated sources", { "build.gradle" }, "build",
            { "generated/scratch/package.json" }, "holds a project of its own at generated/scratch" },
        WorkInItemCase { "every package in node_modules", { "package.json" }, "node_modules",
            { "a/package.json", ".pnpm/b@1.0.0/node_modules/b/package.json", ".package-lock.json" }, "" },
        WorkInItemCase { "a crate Cargo packed and a build script's sources", { "Cargo.toml" }, "target",
            { "package/app-0.1.0/Cargo.toml", "debug/build/zlib-sys-0f1e/out/src/CMakeLists.txt" }, "" },
        WorkInItemCase { "Next.js's standalone server", { "package.json" }, ".next",
            { "standalone/package.json", "standalone/node_modules/react/package.json" }, "" },
        WorkInItemCase { "a library laid out to publish", { "package.json" }, "dist",
            { "package.json", "my-lib/package.json" }, "" },
        WorkInItemCase { "FetchContent's sources in a CMake build", { "CMakeLists.txt" }, "build",
            { "CMakeCache.txt", "_deps/fmt-src/CMakeLists.txt" }, "" },
        WorkInItemCase { "Composer's packages", { "composer.json" }, "vendor",
            { "monolog/monolog/composer.json", "composer/installed.json" }, "" },
        WorkInItemCase { "a package in a virtual environment", { "pyproject.toml" }, ".venv",
            { "pyvenv.cfg", "lib/python3.11/site-packages/legacy/setup.py",
                "lib/python3.11/site-packages/legacy-1.0.dist-info/RECORD" },
            "" },
        WorkInItemCase { "the package.json files Next.js writes to set how its output loads",
            { "package.json" }, ".next",
            { "package.json", "types/package.json", "dev/package.json", "dev/types/package.json",
                "server/app/page.js" },
            "" },
        WorkInItemCase { "Vite's prebundled dependencies in Angular's cache",
            { "angular.json", "package.json" }, ".angular",
            { "cache/21.2.0/shop/vite/deps/package.json", "cache/21.2.0/shop/vite/deps_ssr/package.json",
                "cache/17.3.0/vite/deps_temp_4f2a91c0/package.json" },
            "" },
        WorkInItemCase { "React Native's codegen in an Android build", { "build.gradle" }, "build",
            { "generated/source/codegen/jni/CMakeLists.txt", "intermediates/apk/debug/app-debug.apk" }, "" },
        WorkInItemCase { "Kotlin's npm packages for its JavaScript and WebAssembly targets",
            { "build.gradle.kts" }, "build",
            { "js/package.json", "js/packages/shop-web/package.json",
                "wasm/packages/shop-wasm/package.json" },
            "" },
        WorkInItemCase { "the Xcode project Kotlin makes to install its pods", { "build.gradle.kts" },
            "build",
            { "cocoapods/synthetic/ios/synthetic.xcodeproj/project.pbxproj",
                "cocoapods/synthetic/ios/Podfile",
                "cocoapods/synthetic/ios/Pods/Alamofire/Source/Alamofire.swift" },
            "" },
        WorkInItemCase { "test projects Gradle copied from the resources", { "build.gradle" }, "build",
            { "resources/test/projects/simple/package.json", "classes/java/test/ShopTest.class" }, "" },
        WorkInItemCase { "the Swift packages Xcode cloned into a project's DerivedData",
            { "Shop.xcodeproj/project.pbxproj" }, "DerivedData",
            { "Shop-fhqkzd/SourcePackages/checkouts/swift-log/Package.swift",
                "Shop-fhqkzd/SourcePackages/repositories/swift-log-1f0e/HEAD" },
            "", { "Shop-fhqkzd/SourcePackages/checkouts/swift-log" } },
        WorkInItemCase { "a repository beside Xcode's Swift packages", { "Shop.xcodeproj/project.pbxproj" },
            "DerivedData",
            { "Shop-fhqkzd/SourcePackages/checkouts/swift-log/Package.swift", "Shop-fhqkzd/fork/.git/HEAD" },
            "holds a repository of its own at Shop-fhqkzd/fork",
            { "Shop-fhqkzd/SourcePackages/checkouts/swift-log" } },
        WorkInItemCase { "the modules Terraform cloned", { "main.tf" }, ".terraform",
            { "modules/modules.json", "modules/vpc/main.tf",
                "providers/registry.terraform.io/hashicorp/aws/5.31.0/linux_amd64/"
                "terraform-provider-aws_v5.31.0_x5" },
            "", { "modules/vpc" } },
        WorkInItemCase { "the crate trybuild makes of a macro's compile tests", { "Cargo.toml" }, "target",
            { "tests/trybuild/derive-shop/Cargo.toml", "tests/trybuild/derive-shop/tests/ui/missing.rs" },
            "" },
        WorkInItemCase { "the crates cargo-semver-checks makes to compare versions", { "Cargo.toml" },
            "target",
            { "semver-checks/local-shop-0_2_0/Cargo.toml", "semver-checks/registry-shop-0_1_0/Cargo.toml" },
            "" },
        WorkInItemCase { "the release Maven checked out to deploy", { "pom.xml" }, "target",
            { "checkout/pom.xml", "checkout/target/shop-1.0.jar" }, "", { "checkout" } },
        WorkInItemCase { "a clone beside the release Maven checked out", { "pom.xml" }, "target",
            { "checkout/pom.xml", "checkouts/fork/.git/HEAD" },
            "holds a repository of its own at checkouts/fork", { "checkout" } },
        WorkInItemCase { "test projects Maven copied from the resources", { "pom.xml" }, "target",
            { "test-classes/projects/simple/pom.xml", "classes/META-INF/resources/package.json" }, "" },
        WorkInItemCase { "setuptools' copy of a package and the wheel it stages", { "pyproject.toml" },
            "build",
            { "lib/shop_ext/labextension/package.json",
                "bdist.linux-x86_64/wheel/shop_ext/labextension/package.json",
                "lib.linux-x86_64-cpython-311/shop_ext/labextension/package.json" },
            "" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(NestedRepositoriesTest, LooksAtAnyDepthAndFailsClosedPastItsBound)
{
    QTemporaryDir dir;
    makeTree(dir.path(), { "a/b/c/d/e/f/g/.git/HEAD", "a/x.js", "plain/y.js", "plain/z/w.js" });
    // The byte 0xff is not valid UTF-8, so a QString could not carry this name to the disk
    // unchanged. The folder is made with mkdir on raw bytes instead.
    const QByteArray odd = QFile::encodeName(dir.path()) + "/plain/z/odd\xff";
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);

    using NestedRepositories::find;
    // The repository is found seven folders down, counting a, and is given by its working folder
    // and not by its .git.
    EXPECT_EQ(find(dir.path() + "/a"), QStringList { dir.path() + "/a/b/c/d/e/f/g" });
    EXPECT_EQ(find(dir.path() + "/plain"), QStringList {}) << "a name with no text form is looked into too";
    // With a bound of 5 the search can't finish, and it answers nullopt. An empty list would claim
    // that there is no repository, which was not established.
    EXPECT_EQ(find(dir.path() + "/a", {}, NestedRepositories::Wanted::first, 5), std::nullopt);
    // The folder the search starts from counts too, when it is a repository itself.
    EXPECT_EQ(find(dir.path() + "/a/b/c/d/e/f/g"), QStringList { dir.path() + "/a/b/c/d/e/f/g" });
}

// A repository whose state git cannot give must never look safe.
struct UnreadableCase {
    // Each case makes git fail in a different way, and all share one expected outcome, so the
    // table holds only the cause.
    const char* name;
    QByteArray fakeGit; // empty: the real git
};

class UnreadableStateTest : public ProjectExaminerTest,
                            public ::testing::WithParamInterface<UnreadableCase> { };

TEST_P(UnreadableStateTest, IsReportedAsDirtyAndNeverOfferedWhole)
{
    QTemporaryDir dir;
    // The .git folder is empty. It is enough for app to be taken as a repository, but git can't
    // read it.
    makeTree(dir.path(), { "app/.git/", "app/package.json", "app/node_modules/dep/index.js" });
    FakeTools tools;
    if (!GetParam().fakeGit.isEmpty()) tools.add("git", GetParam().fakeGit);

    ScanEngine::Parameters parameters;
    // Far below the 30 s the hanging fake sleeps, so that case ends through the timeout.
    parameters.gitTimeout = 0.3;
    const RecordedScan log = recordScan(dir.path(), {}, parameters);

    const QString app = canonical(dir.path() + "/app");
    // Fatal, because the next line reads the value.
    ASSERT_TRUE(log.detailsOf(app));
    EXPECT_EQ(*log.detailsOf(app), ProjectExaminer::unreadableDetails());
    // States the rule separately from the equality above, so it still holds if the details used
    // for unreadable repositories are changed.
    EXPECT_TRUE(log.detailsOf(app)->status.isDirty());
    // What git tracks in it can't be known either.
    const QList<CleanableItem> items = *log.itemsOf(app);
    EXPECT_EQ(itemSummaries(items), QStringList({ "node_modules:dependencies:caution" }));
    EXPECT_EQ(items.constFirst().note, "git's index could not be read to see what it tracks in it");
    expectEngineOrder(log);
}

// One real git on an empty .git, one that hangs, and one that ends with 128, the code git uses for
// fatal errors. An empty script leaves the real git in place.
INSTANTIATE_TEST_SUITE_P(Failures, UnreadableStateTest,
    ::testing::Values(UnreadableCase { "brokenRepository", {} },
        UnreadableCase { "gitTimesOut", "exec sleep 30\n" },
        UnreadableCase { "gitFails", "echo 'fatal: unsafe repository' >&2\nexit 128\n" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectExaminerTest, StopDuringAGroupGivesNoInspectionAtAll)
{
    GitRepoBuilder repo = syncedProject();
    repo.write("packages/a/package.json").commit().push();
    const QString root = canonical(repo.path());
    // The two projects are built by hand so that inspect can be called without a scan. Both name
    // the same repository root, which makes them one group, and the inner one names the outer as
    // its parent.
    const Project outer { QUuid::createUuid(), "repo", root, { ".git", "package.json" }, root, std::nullopt };
    const Project inner { QUuid::createUuid(), "a", root + "/packages/a", { "package.json" }, root,
        outer.id };
    const QHash<QUuid, QSet<QString>> candidates { { outer.id,
        { root + "/node_modules", root + "/packages" } } };

    std::stop_source stop;
    int statuses = 0;
    ScanContext context;
    context.stop = stop.get_token();
    // Asks for the stop on the first event, and so in the middle of the group. The request is
    // repeated for later events, which has no further effect.
    context.sink = [&](const ScanEvent& event) {
        statuses += is<ScanEvents::GitStatusUpdated>(event);
        stop.request_stop();
    };
    EXPECT_TRUE(ProjectExaminer::inspect({ root, { outer, inner } }, candidates, context).isEmpty());
    // Both statuses still go out although the stop came with the first, but the result is empty,
    // so no caller can take a half-finished inspection for a complete one.
    EXPECT_EQ(statuses, 2);

    // The context still holds the token that was stopped above, so the second call starts out
    // already stopped.
    statuses = 0;
    EXPECT_TRUE(ProjectExaminer::inspect({ root, { outer, inner } }, candidates, context).isEmpty());
    EXPECT_EQ(statuses, 0) << "a stopped scan starts no inspection";
}

// The facts decide alone when git has nothing else to say: a synced repository root whose inspection
// carries these facts.
struct FactsCase {
    const char* name;
    // Without a value the facts are unknown, which must count against the offer just as a bad fact
    // does.
    std::optional<GitFacts> facts;
    bool offered;
};

// Varies the stash count, the branch lines and the unreadable folder. The remaining facts are
// passed as empty, so they give no reason of their own to refuse. Branches without a value mean
// that they could not be read.
GitFacts factsWith(int stashes, std::optional<QString> branches, bool unreadableFolder = false)
{
    return { stashes, std::move(branches), {}, std::nullopt, {}, unreadableFolder };
}

class FactsTest : public ProjectExaminerTest, public ::testing::WithParamInterface<FactsCase> { };

TEST_P(FactsTest, DecideTheWholeProjectOffer)
{
    GitRepoBuilder repo = syncedProject();
    const QString root = canonical(repo.path());
    const Project project { QUuid::createUuid(), "repo", root, { ".git" }, root, std::nullopt };
    // The status is fully synced in every case, so it can't be the reason when an offer is
    // refused.
    const ProjectFindings inspection { project, detailsWith(GitStatus::fullySynced()), {}, GetParam().facts };

    EXPECT_EQ(ProjectExaminer::mayOfferWholeProject(inspection, { inspection }, {}), GetParam().offered);
}

// One branch line as isBranchPushed accepts it, with the newline that ends it, so that further
// branches can be appended.
const QString kPushedMain = QString("main%1refs/remotes/origin/main%1\n").arg(QChar(0));

// In twoBranches the text holds two lines, main in step and old behind by 1, and both count as
// pushed. noLocalBranch holds only an empty line: with no branch to look at, nothing shows that
// the work was pushed, so the offer is refused.
INSTANTIATE_TEST_SUITE_P(Facts, FactsTest,
    ::testing::Values(FactsCase { "clean", factsWith(0, kPushedMain), true },
        FactsCase { "twoBranches",
            factsWith(0, kPushedMain + QString("old%1refs/remotes/origin/old%1[behind 1]\n").arg(QChar(0))),
            true },
        FactsCase { "unknown", std::nullopt, false },
        FactsCase { "stashed", factsWith(1, kPushedMain), false },
        FactsCase { "unreadableFolder", factsWith(0, kPushedMain, true), false },
        FactsCase { "branchesUnknown", factsWith(0, std::nullopt), false },
        FactsCase { "noLocalBranch", factsWith(0, QString("\n")), false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectExaminerTest, NestedRepositoryRootMustBeSyncedButOtherProjectsDoNotCount)
{
    GitRepoBuilder repo = syncedProject();
    const QString root = canonical(repo.path());
    const QString branches = kPushedMain;
    // A project is the root of a repository when both paths are equal. Where they differ, it is a
    // folder inside the repository that repoURL names.
    const auto inspectionAt = [&](const QString& url, const QString& repoURL, GitStatus status) {
        const Project project { QUuid::createUuid(), QDir(url).dirName(), url, { ".git" }, repoURL,
            std::nullopt };
        return ProjectFindings { project, detailsWith(status), {}, factsWith(0, branches) };
    };
    const ProjectFindings outer = inspectionAt(root, root, GitStatus::fullySynced());
    const ProjectFindings dirtyClone
        = inspectionAt(root + "/libs/inner", root + "/libs/inner", GitStatus::dirty(1));
    const ProjectFindings dirtySubfolder = inspectionAt(root + "/packages/a", root, GitStatus::dirty(1));
    // Shares the root's text as a prefix but lies beside it, so a comparison that ignored the path
    // separator would wrongly count it as inside.
    const ProjectFindings dirtyNeighbour
        = inspectionAt(root + "-other", root + "-other", GitStatus::dirty(1));

    // The inner clone is a repository of its own within the folder, and its uncommitted change
    // would go with it. The subfolder belongs to the outer repository, whose own status already
    // speaks for it, and the neighbour is not touched by the removal.
    EXPECT_FALSE(ProjectExaminer::mayOfferWholeProject(outer, { outer, dirtyClone }, {}));
    EXPECT_TRUE(ProjectExaminer::mayOfferWholeProject(outer, { outer, dirtySubfolder, dirtyNeighbour }, {}));
}

TEST_F(ProjectExaminerTest, CancelKillsTheRunningGitAndEndsTheScan)
{
    QTemporaryDir dir;
    makeTree(dir.path(), { "app/.git/", "app/package.json" });
    FakeTools tools;
    const QString pidFile = tools.folder() + "/git.pid";
    // The number is written to a second file and then moved into place, so the waiting test can't
    // read a half-written one. exec keeps the process number, so the recorded one is that of the
    // sleep.
    tools.add("git",
        "echo $$ > '" + pidFile.toUtf8() + ".part' && mv '" + pidFile.toUtf8() + ".part' '" + pidFile.toUtf8()
            + "'\nexec sleep 60\n");
    ScanEngine::Parameters parameters;
    // Longer than the 60 s sleep, so the timeout can't end the process and only the cancel can end
    // it early.
    parameters.gitTimeout = 90;
    RecordedScan log;
    const auto run = ScanEngine::scanWith(
        dir.path(), {}, [&log](const ScanEvent& event) { log.events.push_back(event); }, parameters);

    QFile pid(pidFile);
    // Gives up after 3000 waits of 10 ms, about 30 s, and then the fatal check below reports the
    // missing file.
    for (int tries = 0; !pid.exists() && tries < 3000; ++tries) // waits for git to have started
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t git = pid.readAll().trimmed().toInt();
    run->cancel();
    // Must come before the checks: the scan may still be adding events to the log until it has
    // ended.
    run->wait();

    // Signal 0 is not delivered; kill only reports whether the process exists. A killed process
    // that nobody has waited for still exists, so this also checks that git was reaped.
    EXPECT_EQ(::kill(git, 0), -1) << "git still runs";
    expectEngineOrder(log);
    // Git was cut off before it answered, so no status may be reported, not even the one for an
    // unreadable repository.
    EXPECT_TRUE(log.all<ScanEvents::GitStatusUpdated>().empty());
}
