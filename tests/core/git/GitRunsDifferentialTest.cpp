// Reading a repository with its status, one listing and the reads in process gives the facts that the
// earlier run of one git command per question gave (configuration, status, branch listing, log, check-ignore,
// ls-files, worktree list, rev-list, hash-object), on real repositories in every state. The earlier
// commands live here only, as the reference.

#include "core/scan/WholeProjectCases.h"

#include "git/GitIgnoreEvaluator.h"
#include "git/GitRepository.h"
#include "git/GitStatusReader.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

constexpr double kRunTimeout = 30;

// Gives no value when the command has no usable answer; each caller decides whether that means an
// empty result or an error. The input, where given, goes to the command's standard input.
std::optional<ProcessResult> earlierRun(const QString& folder, const QStringList& arguments,
    const std::optional<QByteArray>& input = std::nullopt)
{
    return GitClient::answer(arguments, folder, input, {}, kRunTimeout);
}

// Collects the filter drivers of a repository and, by calling itself, of the submodules checked
// out inside it. Depth starts at 0 and a call at depth 8 goes no further, so at most eight nested
// levels are followed.
QStringList earlierFilterDrivers(const QString& folder, int depth = 0)
{
    const std::optional<ProcessResult> own
        = earlierRun(folder, GitClient::configListingArguments("^filter\\."));
    QStringList names
        = own ? GitClient::filterDrivers(GitClient::configEntries(own->standardOutput)) : QStringList {};
    // The submodule paths come from the .gitmodules file itself, not from the configuration. Where
    // that file is missing the command fails and the loop below has nothing to visit.
    const std::optional<ProcessResult> modules = earlierRun(
        folder, { "config", "--file", ".gitmodules", "-z", "--get-regexp", "^submodule\\..*\\.path$" });
    // A submodule that is not checked out has no .git. Git started there would search upwards and
    // read the surrounding repository's configuration again.
    for (const auto& [key, path] : GitClient::configEntries(modules ? modules->standardOutput : QByteArray()))
        if (depth < 8 && QFileInfo::exists(folder + "/" + path + "/.git"))
            names += earlierFilterDrivers(folder + "/" + path, depth + 1);
    // The same driver may be set in several repositories or configuration files; it is reported
    // once.
    names.removeDuplicates();
    return names;
}

// The facts as the earlier sequence of commands gave them.
GitReading::Answer earlierAnswer(const QString& folder)
{
    // One listing serves both uses below: the names of the remotes and the rewriting of the chosen
    // remote's URL.
    const std::optional<ProcessResult> configuration
        = earlierRun(folder, GitClient::configListingArguments("^(remote|url)\\."));
    const QList<GitClient::ConfigEntry> config
        = GitClient::configEntries(configuration ? configuration->standardOutput : QByteArray());
    const QStringList filters = earlierFilterDrivers(folder);
    // The options for untracked files and submodules override the repository's own settings, so a
    // setting cannot hide work here. --show-stash adds the line the stash count is taken from.
    const std::optional<ProcessResult> status = earlierRun(folder,
        { "status", "--porcelain=v2", "--branch", "--show-stash", "-z", "--untracked-files=normal",
            "--ignore-submodules=none" });
    if (!status) throw std::runtime_error("status failed in " + folder.toStdString());
    const GitStatusReader::StatusSummary summary = GitStatusReader::parseStatus(status->standardOutput);
    const std::optional<QString> remote
        = GitStatusReader::preferredRemote(GitStatusReader::remoteNames(config));
    const std::optional<ProcessResult> date = earlierRun(folder, { "log", "-1", "--format=%ct" });
    const std::optional<ProcessResult> branches = earlierRun(folder,
        { "for-each-ref", "--format=%(refname:short)%00%(upstream)%00%(upstream:track)", "refs/heads" });
    // For an annotated tag, objectname is the tag object's own id and not that of the commit it
    // points to.
    const std::optional<ProcessResult> tags
        = earlierRun(folder, { "for-each-ref", "--format=%(objectname)", "refs/tags" });
    // The values follow the order of the members. The list of ignored entries and
    // workTreeElsewhere are not set here, which is why expectSameFacts deals with both before
    // comparing. The last value tells whether status warned of a folder it could not open: git
    // carries on after that warning, so only the error text shows it.
    return { GitDetails { GitStatusReader::decideStatus(summary, remote.has_value()), summary.branch,
                 remote ? std::optional(GitStatusReader::remoteURL(config, *remote)) : std::nullopt,
                 date ? GitStatusReader::parseCommitDate(date->outputText()) : std::nullopt, summary.changes,
                 summary.stashCount },
        GitFacts { summary.stashCount, branches ? std::optional(branches->outputText()) : std::nullopt,
            tags ? tags->outputText().split('\n', Qt::SkipEmptyParts) : QStringList {}, summary.headCommit,
            filters, status->errorText().contains("could not open directory") } };
}

// Every folder of the working tree below `root`, the folders of other repositories left out.
QStringList foldersOf(const QString& root)
{
    QStringList folders;
    QStringList pending { root };
    // Folders found are put on a stack instead of being visited by recursion. Links are not
    // followed, so the walk cannot run in circles.
    while (!pending.isEmpty()) {
        const QDir folder(pending.takeLast());
        for (const QString& name :
            folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            const QString path = folder.filePath(name);
            // The .git of a submodule or linked worktree is a file, and exists() covers files as
            // well as folders.
            if (name == ".git" || QFileInfo::exists(path + "/.git")) continue;
            folders.append(path);
            pending.append(path);
        }
    }
    return folders;
}

QSet<QString> earlierIgnoredCandidates(const QString& root, const QStringList& candidates)
{
    // The paths are ended by NUL, to suit -z, so names with a line break stay whole.
    QByteArray input;
    for (const QString& candidate : candidates)
        input += candidate.toUtf8() + '\0';
    const std::optional<ProcessResult> result = earlierRun(root, { "check-ignore", "--stdin", "-z" }, input);
    // check-ignore exits with 1 when none of the paths is ignored, so a missing result is read as
    // an empty set rather than an error.
    const QStringList ignored = result ? GitClient::entries(result->standardOutput) : QStringList {};
    return QSet<QString>(ignored.cbegin(), ignored.cend());
}

bool earlierIgnoresOutsideCatalog(const QString& root)
{
    // --directory names a wholly ignored folder once, with a slash at its end, instead of listing
    // its files. Unlike check-ignore, ls-files succeeds with empty output when it finds nothing,
    // so a missing result is an error here.
    const std::optional<ProcessResult> result = earlierRun(
        root, { "ls-files", "--others", "--ignored", "--exclude-standard", "--directory", "-z" });
    if (!result) throw std::runtime_error("ls-files failed");
    const QStringList entries = GitClient::entries(result->standardOutput);
    return std::any_of(entries.cbegin(), entries.cend(),
        [](const QString& entry) { return !GitIgnoreEvaluator::liesInKnownFolder(entry); });
}

// The other worktrees' heads, as `git worktree list` gave them.
QSet<QString> earlierWorktreeHeads(const QString& root)
{
    const std::optional<ProcessResult> listing
        = earlierRun(root, { "worktree", "list", "--porcelain", "-z" });
    QSet<QString> heads;
    QString path;
    for (const QString& entry : GitClient::entries(listing ? listing->standardOutput : QByteArray())) {
        // Each record starts with its path, so the path is known when the HEAD entry arrives. The
        // offsets 9 and 5 are the lengths of "worktree " and "HEAD ".
        if (entry.startsWith("worktree ")) path = entry.mid(9);
        // Canonical paths make links on the way to the folder irrelevant. A worktree whose folder
        // was deleted has an empty canonical path, which differs from the root's, so its head
        // still counts.
        if (entry.startsWith("HEAD ") && QDir(path).canonicalPath() != QDir(root).canonicalPath())
            heads.insert(entry.mid(5));
    }
    return heads;
}

// Tells whether the remote-tracking branches reach every given commit. rev-list prints the commits
// they do not reach, and one is enough to decide: empty output means that none is missing. If the
// command fails the answer is false.
bool earlierRemotesHold(const QString& root, const QStringList& commits)
{
    // With nothing to look for, nothing can be missing.
    if (commits.isEmpty()) return true;
    const std::optional<ProcessResult> missing = earlierRun(
        root, QStringList { "rev-list", "--max-count=1" } + commits + QStringList { "--not", "--remotes" });
    return missing && missing->standardOutput.trimmed().isEmpty();
}

// Each entry git was told to overlook, as "mode object path": "S" marks skip-worktree, a lower-case tag
// assume-unchanged.
QStringList earlierOverlookedFiles(const QString& root)
{
    const std::optional<ProcessResult> listing = earlierRun(root, { "ls-files", "-v", "-s", "-z" });
    QStringList found;
    for (const QString& entry : GitClient::entries(listing ? listing->standardOutput : QByteArray())) {
        // The path follows the first tab, so spaces or further tabs in it do no harm. Before the
        // tab stand tag, mode, object and stage: "h 100644 <id> 0" followed by b.json becomes
        // "100644 <id> b.json".
        const qsizetype tab = entry.indexOf('\t');
        const QStringList fields = entry.left(tab).split(' ');
        // The size is tested first, so the fields are read only from an entry of the expected
        // form.
        if (fields.size() == 4 && (fields[0] == "S" || fields[0].at(0).isLower()))
            found.append(fields[1] + " " + fields[2] + " " + entry.mid(tab + 1));
    }
    return found;
}

// Compares one reading with the earlier commands in three steps: the details and facts, the
// ignored folders, and then what GitRepository answers in process about worktrees, remotes and
// overlooked files. It needs a repository that libgit2 can open.
void expectSameFacts(const QString& folder)
{
    const GitReading reading = GitStatusReader::details(folder, {}, kRunTimeout);
    ASSERT_TRUE(reading.details()) << reading.failure()->message.toStdString();
    const GitReading::Answer earlier = earlierAnswer(folder);
    EXPECT_EQ(*reading.details(), earlier.details);
    GitFacts facts = *reading.facts();
    EXPECT_FALSE(facts.workTreeElsewhere);
    // The earlier facts hold no such list, so it is taken out before the facts are compared as a
    // whole and is checked below through the conclusions drawn from it.
    const QStringList ignored = std::exchange(facts.ignored, {});
    // The order of the drivers does not matter, so they are compared as sets. Copying the earlier
    // list afterwards keeps a mere difference in order from failing the comparison of all facts.
    EXPECT_EQ(QSet<QString>(facts.filterDrivers.cbegin(), facts.filterDrivers.cend()),
        QSet<QString>(earlier.facts.filterDrivers.cbegin(), earlier.facts.filterDrivers.cend()));
    facts.filterDrivers = earlier.facts.filterDrivers;
    EXPECT_EQ(facts, earlier.facts);

    // Both sides get their candidates from this one root, so the paths in the two sets are spelled
    // alike.
    const QString root = QDir(folder).canonicalPath();
    const QStringList candidates = foldersOf(root);
    EXPECT_EQ(GitIgnoreEvaluator::ignoredCandidates(candidates, root, ignored),
        earlierIgnoredCandidates(root, candidates));
    // Only the yes or no is compared, because the earlier listing may name a folder where the new
    // one names entries inside it.
    EXPECT_EQ(!GitIgnoreEvaluator::outsideKnownFolders(ignored).isEmpty(), earlierIgnoresOutsideCatalog(root))
        << ignored.join(' ').toStdString();

    const std::optional<GitRepository> repository = GitRepository::open(folder);
    ASSERT_TRUE(repository);
    QSet<QString> heads;
    const QList<GitRepository::Worktree> worktrees = repository->otherWorktrees().value();
    for (const GitRepository::Worktree& worktree : worktrees)
        if (worktree.head) heads.insert(*worktree.head);
    EXPECT_EQ(heads, earlierWorktreeHeads(root));
    // Gathers the commits that could be lost with the folder: tags, other worktrees' heads, other
    // references and the repository's own head. Both sides get the same list, so only their
    // answers can differ. An unborn repository without any of these passes an empty list.
    QStringList commits = facts.tagObjects + QStringList(heads.cbegin(), heads.cend())
        + repository->otherReferenceTargets().value();
    if (facts.headCommit) commits.append(*facts.headCommit);
    EXPECT_EQ(repository->remotesHold(commits), earlierRemotesHold(root, commits));

    QStringList overlooked;
    const QList<GitRepository::OverlookedFile> files = repository->overlookedFiles().value();
    // Git prints modes in octal: the number 33188 becomes "100644".
    for (const GitRepository::OverlookedFile& file : files)
        overlooked.append(QString::number(file.mode, 8) + " " + file.object + " " + file.path);
    // Compared as lists, so the order of the files has to be git's as well.
    EXPECT_EQ(overlooked, earlierOverlookedFiles(root));
}

class GitRunsDifferentialTest : public testing::Test {
protected:
    TempHome home;
};

struct RepositoryState {
    const char* name;
    std::function<GitRepoBuilder()> build;
};

class RepositoryStateTest : public GitRunsDifferentialTest,
                            public testing::WithParamInterface<RepositoryState> { };

TEST_P(RepositoryStateTest, GivesTheFactsOfTheEarlierCommands)
{
    const GitRepoBuilder repo = GetParam().build();
    expectSameFacts(repo.path());
}

// Starts from a synced project and applies one change, so each state below spells out only what
// sets it apart.
GitRepoBuilder synced(const std::function<void(GitRepoBuilder&)>& change)
{
    GitRepoBuilder repo = syncedProject();
    change(repo);
    return repo;
}

INSTANTIATE_TEST_SUITE_P(States, RepositoryStateTest,
    testing::Values(RepositoryState { "unborn", [] { return GitRepoBuilder(); } },
        RepositoryState { "detachedOffEveryBranch",
            [] {
                return synced(
                    [](GitRepoBuilder& repo) { repo.commit("one").commit("two").checkout("HEAD~1"); });
            } },
        RepositoryState { "ignoredEverywhere",
            [] {
                return synced([](GitRepoBuilder& repo) {
                    repo.write(".gitignore", "node_modules/\n*.o\nlogs/\nbuild\n.env\n")
                        .write("src/keep.c")
                        .commit()
                        .push();
                    // Covers the ways an entry can be ignored: by its own name (src/a.o), as the
                    // only content of a folder without a rule (objects), through a folder above it
                    // (build/out/app), and next to a plain untracked file (untracked/.env beside
                    // notes.txt).
                    for (const char* path : { "src/a.o", "objects/b.o", "logs/today.log", "build/out/app",
                             "untracked/.env", "untracked/notes.txt", "untracked/node_modules/x/y.js",
                             "packages/web/node_modules/z.js", "target/debug/app.o" })
                        repo.write(path);
                    // This folder matches "logs/" but holds no file, so it has to be made
                    // directly; it is a candidate all the same.
                    QDir().mkpath(repo.filePath("empty-logs/logs"));
                });
            } },
        RepositoryState { "trackedFileInAnIgnoredFolder",
            [] {
                return synced([](GitRepoBuilder& repo) {
                    repo.write(".gitignore", "node_modules/\ndist\n").write("dist/keep.js").commit();
                    // The rule "dist" keeps the first commit from taking the file, so it is added
                    // by force. dist/new.js is then an ignored file in a folder that also holds
                    // tracked work.
                    repo.git({ "add", "--force", "dist/keep.js" });
                    repo.commit().push().write("dist/new.js");
                });
            } },
        RepositoryState { "tagsAnnotatedLightAndOld",
            [] {
                return synced([](GitRepoBuilder& repo) {
                    repo.tag("first").commit("two").push();
                    repo.git({ "tag", "-a", "-m", "release", "v2" });
                    // After the reset only the tag still leads to the commit "local", which was
                    // never pushed, so the remotes do not hold everything.
                    repo.commit("local").tag("local-only").resetHard("HEAD~1");
                });
            } },
        RepositoryState { "worktrees",
            [] {
                return synced([](GitRepoBuilder& repo) {
                    repo.git({ "worktree", "add", "--quiet", "-b", "side", repo.scratchPath() + "/side" });
                    addDetachedWorktree(repo);
                    repo.git({ "worktree", "add", "--quiet", "--detach", repo.scratchPath() + "/gone" });
                    // Deleted behind git's back, this worktree is still registered, and its head
                    // has to be reported like the others.
                    QDir(repo.scratchPath() + "/gone").removeRecursively();
                });
            } },
        RepositoryState { "overlookedFiles",
            [] {
                return synced([](GitRepoBuilder& repo) {
                    repo.write("a.json", "{}\n").write("b.json", "{}\n").write("c.json").commit().push();
                    repo.git({ "update-index", "--skip-worktree", "a.json" });
                    repo.git({ "update-index", "--assume-unchanged", "b.json" });
                    // The edit comes after the flag, so status does not show it. c.json carries no
                    // flag and must not be listed.
                    repo.write("b.json", "{ \"edited\": 1 }\n");
                });
            } },
        RepositoryState { "submoduleWithAFilter",
            [] {
                return synced([](GitRepoBuilder& repo) {
                    // One driver is set in the submodule's own configuration and one in the outer
                    // repository's, so both have to be read to get the full list.
                    GitRepoBuilder submodule = addSyncedSubmodule(repo);
                    submodule.config("filter.lfs.clean", "false");
                    repo.config("filter.crypt.smudge", "false");
                });
            } }),
    [](const auto& info) { return std::string(info.param.name); });

class WholeProjectStateTest : public GitRunsDifferentialTest,
                              public testing::WithParamInterface<WholeProjectCase> { };

TEST_P(WholeProjectStateTest, GivesTheFactsOfTheEarlierCommands)
{
    GitRepoBuilder repo = syncedProject();
    GetParam().change(repo);
    expectSameFacts(repo.path());
}

// The cases where the earlier reads obeyed a setting that hid work, and the one where git reads another
// folder than the project's, differ on purpose.
QList<WholeProjectCase> comparableCases()
{
    QList<WholeProjectCase> cases = wholeProjectCases();
    cases.removeIf([](const WholeProjectCase& c) {
        // The name is a plain character pointer; without std::string, == would compare addresses
        // instead of text.
        return c.readsDifferently || std::string(c.name) == "workTreeElsewhere";
    });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Blockers, WholeProjectStateTest, testing::ValuesIn(comparableCases()),
    [](const auto& info) { return std::string(info.param.name); });

// Reads from a linked worktree, whose .git is a file that leads to the main repository. There the
// main worktree and "third" are the others, and its own head must be left out.
TEST_F(GitRunsDifferentialTest, LinkedWorktreeSeesTheMainOneAsAnother)
{
    GitRepoBuilder repo = syncedProject();
    const QString linked = addDetachedWorktree(repo);
    repo.git({ "worktree", "add", "--quiet", "-b", "third", repo.scratchPath() + "/third" });
    expectSameFacts(linked);
}

// A repository libgit2 cannot open (here one of SHA-256 objects) is read by git alone.
TEST_F(GitRunsDifferentialTest, RepositoryReadByGitAloneGivesTheSameDetails)
{
    GitRepoBuilder scratch;
    const QString folder = scratch.scratchPath() + "/sha256";
    scratch.git({ "init", "--quiet", "--object-format=sha256", folder });
    scratch.git({ "-C", folder, "commit", "--quiet", "--allow-empty", "-m", "first" });
    scratch.git({ "-C", folder, "checkout", "--quiet", "--detach" });
    // Makes sure the case still tests the path without libgit2: if the library could open this
    // repository, the comparison below would prove nothing about it.
    ASSERT_FALSE(GitRepository::open(folder));

    const GitReading reading = GitStatusReader::details(folder, {}, kRunTimeout);
    ASSERT_TRUE(reading.details());
    EXPECT_EQ(*reading.details(), earlierAnswer(folder).details);
    EXPECT_TRUE(reading.details()->lastCommitDate);
    // With no answer available, the work tree is reported as being elsewhere rather than as
    // checked.
    EXPECT_TRUE(reading.facts()->workTreeElsewhere) << "nothing can be told of its work tree in process";
}

// Where the earlier listing named a folder whose every entry lies in catalog folders ("tools/" for
// tools/node_modules/), it withheld the offer for a file that a clone brings back.
TEST_F(GitRunsDifferentialTest, FolderHoldingOnlyCatalogFoldersIsNotIgnoredWork)
{
    GitRepoBuilder repo = syncedProject();
    repo.write("tools/node_modules/dep/index.js");
    // The name "tools/" is not in the catalog, so the earlier check counts it as work. The new
    // list leads down to node_modules, which the catalog knows, and nothing is left over.
    EXPECT_TRUE(earlierIgnoresOutsideCatalog(repo.path()));
    const GitReading reading = GitStatusReader::details(repo.path(), {}, kRunTimeout);
    EXPECT_EQ(GitIgnoreEvaluator::outsideKnownFolders(reading.facts()->ignored), QStringList {});
}

} // namespace
