/*
 * Feeds a cleanup session hand-built scan events and checks what it derives from them: the ordered
 * and filtered project tree, the count of repositories with unsynced work, staleness and duplicate
 * clones. Projects and items are made before their events because later events refer to them by
 * id, and the session is questioned once scan() has taken the whole list. Sort mode and the
 * unsynced filter are state on the session, so a tree read after a setter shows their effect. One
 * test builds real git repositories, and the last suite calls the static address normalisation
 * without any scan.
 */
#include "app/cleanup/ScanSessionFakes.h"
#include "support/GitRepoBuilder.h"
#include "support/TestNames.h"

#include <QFile>

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {
// No test creates this folder. The events stand in for a walk of the disk, so it only has to be
// the common start of the project paths.
const QString kTreeRoot = QStringLiteral("/code");

// Reads one level only and keeps its order. Children have to be passed in separately, so a check
// on the top level says nothing about what lies below it.
QStringList names(const QList<ProjectNode>& nodes)
{
    QStringList result;
    for (const ProjectNode& node : nodes)
        result.append(node.project.name);
    return result;
}

// A project with one safe item of `bytes`.
std::vector<ScanEvent> sizedProject(const Project& project, qint64 bytes)
{
    // One item object feeds both events below: SizeUpdated names it by id alone, so a second
    // makeItem call could not stand in for it.
    const CleanableItem item = makeItem(project, "node_modules");
    return { Events::ProjectDiscovered { project }, Events::ItemsClassified { project.id, { item } },
        Events::SizeUpdated { item.id, bytes } };
}

// Appends the parts in the order given. That order is the scan order, which decides ties between
// projects of equal size.
std::vector<ScanEvent> joined(std::initializer_list<std::vector<ScanEvent>> parts)
{
    std::vector<ScanEvent> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
} // namespace

// An id the session has never seen is a valid question. It gets the empty answer of each call: no
// value for git facts, false for staleness and an empty list for clones.
TEST_F(ScanSessionTest, NoProjectsMeansNoFacts)
{
    const QUuid unknown = QUuid::createUuid();
    EXPECT_TRUE(session.projectTree().isEmpty());
    EXPECT_EQ(session.unsyncedRepositories(), 0);
    EXPECT_EQ(session.gitStatus(unknown), std::nullopt);
    EXPECT_EQ(session.gitDetails(unknown), std::nullopt);
    EXPECT_FALSE(session.isStale(unknown));
    EXPECT_TRUE(session.duplicateClones(unknown).isEmpty());
}

// The projects' own safe sizes are B 9, A 5 and C 5, so B leads and the tie leaves A before C, as
// scanned. Two larger figures must not count: the 100 bytes of A's child, and the 1000 bytes of
// C's caution item, which would otherwise put C first. Children follow the same rule: small is
// reported before big, yet 100 goes ahead of 1.
TEST_F(ScanSessionTest, SizeOrderIsLargestFirstWithTiesInScanOrder)
{
    const Project a = makeProject(kTreeRoot + "/A");
    const Project b = makeProject(kTreeRoot + "/B");
    const Project c = makeProject(kTreeRoot + "/C");
    const Project big = makeProject(kTreeRoot + "/A/big", a.id);
    const Project small = makeProject(kTreeRoot + "/A/small", a.id);
    const CleanableItem caution = makeItem(c, "huge", CleanConfidence::caution);
    scan(kTreeRoot,
        joined({ sizedProject(a, 5), sizedProject(b, 9), sizedProject(c, 5), sizedProject(small, 1),
            sizedProject(big, 100),
            { Events::ItemsClassified { c.id, { caution } }, Events::SizeUpdated { caution.id, 1000 } } }));

    const QList<ProjectNode> tree = session.projectTree();
    EXPECT_EQ(names(tree), (QStringList { "B", "A", "C" })) << "children do not move their parent";
    ASSERT_TRUE(tree.at(1).children);
    EXPECT_EQ(names(*tree.at(1).children), (QStringList { "big", "small" }));
    // A project without children holds no list at all, as opposed to an empty one. That is why the
    // tests assert that `children` is set before they dereference it.
    EXPECT_EQ(tree.at(0).children, std::nullopt);
}

// A date can be unknown in two ways: noDetails never gets a git event, while noDate gets one that
// carries no commit date. Both go ahead of the dated projects and keep their scan order between
// them. The events list today before yearOld, so the expected order cannot come from the scan
// order alone.
TEST_F(ScanSessionTest, ActivityOrderIsOldestFirstWithUnknownDatesLeading)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Project today = makeProject(kTreeRoot + "/today");
    const Project yearOld = makeProject(kTreeRoot + "/yearOld");
    const Project noDetails = makeProject(kTreeRoot + "/noDetails");
    const Project noDate = makeProject(kTreeRoot + "/noDate");
    scan(kTreeRoot,
        { Events::ProjectDiscovered { today }, Events::ProjectDiscovered { yearOld },
            Events::ProjectDiscovered { noDetails }, Events::ProjectDiscovered { noDate },
            Events::GitStatusUpdated { today.id, detailsWith(GitStatus::fullySynced(), {}, now) },
            Events::GitStatusUpdated {
                yearOld.id, detailsWith(GitStatus::fullySynced(), {}, now.addYears(-1)) },
            Events::GitStatusUpdated { noDate.id, detailsWith(GitStatus::notARepo()) } });
    // The spy has to exist before the first setter call to record it. Setting the mode that is
    // already active must emit nothing, so two calls give one signal.
    QSignalSpy sortMode(&session, &ScanSession::sortModeChanged);
    session.setSortMode(ProjectSortMode::activity);
    session.setSortMode(ProjectSortMode::activity);
    EXPECT_EQ(sortMode.count(), 1);
    EXPECT_EQ(names(session.projectTree()), (QStringList { "noDetails", "noDate", "yearOld", "today" }));
}

// A project stays in the filtered tree if it or a project below it has unsynced work. syncedParent
// is kept only for the sake of its dirty child, and its synced child is dropped from the same
// list. allSynced goes with its whole branch, since neither a missing remote nor a folder outside
// git counts as unsynced. pending has no status yet and is hidden too.
TEST_F(ScanSessionTest, UnsyncedFilterKeepsOnlyBranchesWithUnsyncedWork)
{
    const Project syncedParent = makeProject(kTreeRoot + "/syncedParent");
    const Project dirtyChild = makeProject(kTreeRoot + "/syncedParent/dirty", syncedParent.id);
    const Project syncedChild = makeProject(kTreeRoot + "/syncedParent/synced", syncedParent.id);
    const Project allSynced = makeProject(kTreeRoot + "/allSynced");
    const Project allSyncedChild = makeProject(kTreeRoot + "/allSynced/child", allSynced.id);
    const Project dirtyLeaf = makeProject(kTreeRoot + "/dirtyLeaf");
    const Project pending = makeProject(kTreeRoot + "/pending");
    // This parent id belongs to no discovered project, so the orphan has no place in the tree. Its
    // dirty status still reaches the repository count.
    const Project orphan = makeProject(kTreeRoot + "/orphan", QUuid::createUuid());
    scan(kTreeRoot,
        { Events::ProjectDiscovered { syncedParent }, Events::ProjectDiscovered { dirtyChild },
            Events::ProjectDiscovered { syncedChild }, Events::ProjectDiscovered { allSynced },
            Events::ProjectDiscovered { allSyncedChild }, Events::ProjectDiscovered { dirtyLeaf },
            Events::ProjectDiscovered { pending }, Events::ProjectDiscovered { orphan },
            Events::GitStatusUpdated { syncedParent.id, detailsWith(GitStatus::fullySynced()) },
            Events::GitStatusUpdated { dirtyChild.id, detailsWith(GitStatus::dirty(0)) },
            Events::GitStatusUpdated { syncedChild.id, detailsWith(GitStatus::fullySynced()) },
            Events::GitStatusUpdated { allSynced.id, detailsWith(GitStatus::noRemote()) },
            Events::GitStatusUpdated { allSyncedChild.id, detailsWith(GitStatus::notARepo()) },
            Events::GitStatusUpdated { dirtyLeaf.id, detailsWith(GitStatus::upstreamGone()) },
            Events::GitStatusUpdated { orphan.id, detailsWith(GitStatus::dirty(1)) } });
    EXPECT_EQ(
        names(session.projectTree()), (QStringList { "syncedParent", "allSynced", "dirtyLeaf", "pending" }))
        << "a project whose parent is unknown is not in the tree";

    session.setShowOnlyUnsynced(true);
    const QList<ProjectNode> tree = session.projectTree();
    EXPECT_EQ(names(tree), (QStringList { "syncedParent", "dirtyLeaf" }));
    ASSERT_TRUE(tree.at(0).children);
    EXPECT_EQ(names(*tree.at(0).children), QStringList { "dirty" });
    EXPECT_EQ(tree.at(1).children, std::nullopt);
    // The three are dirty, dirtyLeaf and orphan. The count is taken over the known projects and
    // not over the visible tree, which shows only two of them.
    EXPECT_EQ(session.unsyncedRepositories(), 3);
}

// A monorepo's packages and an app's `android/` and `android/app` share their repository's state: the count
// says how many repositories hold unsynced work, while the filter still shows every project of them.
TEST_F(ScanSessionTest, UnsyncedWorkCountsEachRepositoryOnce)
{
    // The third argument of makeProject is the repository root, and it is what groups projects
    // here. Five projects have unsynced work, three under mono and two under app, which makes two
    // repositories. app has no project at its own root, so the count cannot depend on finding one
    // there.
    const QString mono = kTreeRoot + "/mono";
    const QString app = kTreeRoot + "/app";
    const Project monoRoot = makeProject(mono, std::nullopt, mono);
    const Project packageA = makeProject(mono + "/packages/a", monoRoot.id, mono);
    const Project packageB = makeProject(mono + "/packages/b", monoRoot.id, mono);
    const Project android = makeProject(app + "/android", std::nullopt, app);
    const Project androidApp = makeProject(app + "/android/app", android.id, app);
    const Project synced = makeProject(kTreeRoot + "/synced", std::nullopt, kTreeRoot + "/synced");
    std::vector<ScanEvent> events;
    for (const Project& project : { monoRoot, packageA, packageB, android, androidApp, synced })
        events.push_back(Events::ProjectDiscovered { project });
    for (const Project& project : { monoRoot, packageA, packageB })
        events.push_back(Events::GitStatusUpdated { project.id, detailsWith(GitStatus::dirty(3)) });
    for (const Project& project : { android, androidApp })
        events.push_back(Events::GitStatusUpdated { project.id, detailsWith(GitStatus::aheadOfRemote(1)) });
    events.push_back(Events::GitStatusUpdated { synced.id, detailsWith(GitStatus::fullySynced()) });
    scan(kTreeRoot, events);

    EXPECT_EQ(session.unsyncedRepositories(), 2);
    session.setShowOnlyUnsynced(true);
    // names() reads the top level only, so the packages and android/app do not appear in this
    // list. synced is gone because its status holds no unsynced work.
    EXPECT_EQ(names(session.projectTree()), (QStringList { "mono", "android" }));
}

// `unsynced` is the one expectation for both the count and the filter, so the two cannot drift
// apart for a status without a failure.
struct UnsyncedCase {
    const char* name;
    GitStatus status;
    bool unsynced;
};

// WithParamInterface only adds the parameter. TestWithParam would bring in testing::Test a second
// time, next to the one ScanSessionTest already derives from.
class ScanSessionUnsyncedTest : public ScanSessionTest, public testing::WithParamInterface<UnsyncedCase> { };

// With a single project in the scan, the count and the size of the filtered tree must both be 1 or
// both be 0.
TEST_P(ScanSessionUnsyncedTest, CountsAndFiltersByTheSameRule)
{
    const Project p = makeProject(kTreeRoot + "/p");
    scan(kTreeRoot,
        { Events::ProjectDiscovered { p },
            Events::GitStatusUpdated { p.id, detailsWith(GetParam().status) } });
    session.setShowOnlyUnsynced(true);
    EXPECT_EQ(session.unsyncedRepositories(), GetParam().unsynced ? 1 : 0);
    EXPECT_EQ(session.projectTree().size(), GetParam().unsynced ? 1 : 0);
}

// The kind of status decides, not the number inside it: dirty(0) and aheadOfRemote(0) still count
// as unsynced. A repository with no remote does not, while a branch with no upstream does.
// GoogleTest needs case names that are unique and made of letters, digits and underscores, so the
// names go through caseName.
INSTANTIATE_TEST_SUITE_P(Statuses, ScanSessionUnsyncedTest,
    testing::Values(UnsyncedCase { "dirty", GitStatus::dirty(0), true },
        UnsyncedCase { "ahead_of_remote", GitStatus::aheadOfRemote(0), true },
        UnsyncedCase { "no_upstream", GitStatus::noUpstream(), true },
        UnsyncedCase { "upstream_gone", GitStatus::upstreamGone(), true },
        UnsyncedCase { "fully_synced", GitStatus::fullySynced(), false },
        UnsyncedCase { "no_remote", GitStatus::noRemote(), false },
        UnsyncedCase { "not_a_repo", GitStatus::notARepo(), false }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST_F(ScanSessionTest, StaleMeansMoreThan180DaysSinceTheLastCommit)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // 180 days of 86,400 seconds are 15,552,000 seconds, so this commit lies exactly on the limit.
    const QDateTime commit = now.addSecs(-15552000);
    const Project p = makeProject(kTreeRoot + "/p");
    const Project noDate = makeProject(kTreeRoot + "/noDate");
    scan(kTreeRoot,
        { Events::ProjectDiscovered { p }, Events::ProjectDiscovered { noDate },
            Events::GitStatusUpdated { p.id, detailsWith(GitStatus::fullySynced(), {}, commit) },
            Events::GitStatusUpdated { noDate.id, detailsWith(GitStatus::fullySynced()) } });
    // The limit itself is not stale, and one second more is. A reference time a day before the
    // commit gives a negative age, which is not stale either. Without a commit date there is no
    // age to judge, so the answer is false, although the activity order puts such projects first.
    EXPECT_FALSE(session.isStale(p.id, now));
    EXPECT_TRUE(session.isStale(p.id, now.addSecs(1)));
    EXPECT_FALSE(session.isStale(p.id, commit.addDays(-1)));
    EXPECT_FALSE(session.isStale(noDate.id, now));
}

TEST_F(ScanSessionTest, DuplicateClonesAreOtherRepositoryRootsOfTheSameRemote)
{
    const Project first = makeProject(kTreeRoot + "/app", std::nullopt, kTreeRoot + "/app");
    // The repository root ends in a slash and the project path does not. The two must still be
    // taken as the same folder, or this project would not pass for a repository root.
    const Project second = makeProject(kTreeRoot + "/app-copy", std::nullopt, kTreeRoot + "/app-copy/");
    const Project nested = makeProject(kTreeRoot + "/app/packages/ui", first.id, kTreeRoot + "/app");
    const Project lonely = makeProject(kTreeRoot + "/lonely", std::nullopt, kTreeRoot + "/lonely");
    scan(kTreeRoot,
        { Events::ProjectDiscovered { first }, Events::ProjectDiscovered { second },
            Events::ProjectDiscovered { nested }, Events::ProjectDiscovered { lonely },
            Events::GitStatusUpdated {
                first.id, detailsWith(GitStatus::fullySynced(), "git@host:team/app.git") },
            Events::GitStatusUpdated {
                second.id, detailsWith(GitStatus::fullySynced(), "https://HOST/team/app") },
            Events::GitStatusUpdated {
                nested.id, detailsWith(GitStatus::fullySynced(), "git@host:team/app.git") },
            Events::GitStatusUpdated { lonely.id, detailsWith(GitStatus::noRemote()) } });
    // The two addresses differ in scheme, user, host case and `.git` ending, yet name one remote,
    // so each root lists the other. nested carries the same remote but lies below its repository
    // root: it gets no list and is missing from second's list as well.
    EXPECT_EQ(session.duplicateClones(first.id), QStringList { second.url });
    EXPECT_EQ(session.duplicateClones(second.id), QStringList { first.url });
    EXPECT_TRUE(session.duplicateClones(nested.id).isEmpty());
    EXPECT_TRUE(session.duplicateClones(lonely.id).isEmpty());
}

// Which folders of a scan wear the "Duplicate clone" mark: real repositories, a real linked worktree
// (uncommitted work in it) and the folders one repository holds as projects of their own.
TEST_F(ScanSessionTest, OnlySeparateRepositoriesOfOneRemoteAreDuplicateClones)
{
    const QString remote = QStringLiteral("git@host:team/app.git");
    vellumtide::test::GitRepoBuilder app;
    app.write("README.md").commit().addRemote("origin", remote);
    vellumtide::test::GitRepoBuilder copy = app.sibling("app-copy");
    copy.write("README.md").commit().addRemote("origin", remote);
    const QString hotfix = app.scratchPath() + "/app-hotfix";
    // The worktree shares app's repository and remote but has a folder of its own. The commit
    // above comes first because the new branch starts from it.
    app.git({ "worktree", "add", "-b", "hotfix", hotfix });
    QFile work(hotfix + "/fix.txt");
    ASSERT_TRUE(work.open(QIODevice::WriteOnly));
    work.write("uncommitted\n");
    work.close();

    const Project main = makeProject(app.path(), std::nullopt, app.path());
    // The clone and the worktree are described alike, each with its own path as root and the same
    // remote, so the events cannot tell them apart and the repositories on disk have to be real.
    // The other rows name app's path as their root and differ from it in their own. `clones` is
    // the complete expected list, so the first row also checks that the worktree is not reported
    // as a clone of app.
    const struct {
        const char* name;
        Project project;
        QStringList clones;
    } rows[] = {
        { "the repository", main, { copy.path() } },
        { "a separate clone", makeProject(copy.path(), std::nullopt, copy.path()), { app.path() } },
        { "a linked worktree", makeProject(hotfix, std::nullopt, hotfix), {} },
        { "a monorepo package", makeProject(app.filePath("packages/ui"), main.id, app.path()), {} },
        { "a React Native app's android", makeProject(app.filePath("mobile/android"), main.id, app.path()),
            {} },
        { "a React Native app's ios", makeProject(app.filePath("mobile/ios"), main.id, app.path()), {} },
        { "a Cargo workspace member", makeProject(app.filePath("crates/core"), main.id, app.path()), {} },
        { "a Gradle module", makeProject(app.filePath("lib"), main.id, app.path()), {} },
    };
    std::vector<ScanEvent> events;
    // Every project is known before the first status arrives, and the answers are read after the
    // last one, since a clone can only be found once both sides have reported their remote.
    for (const auto& row : rows)
        events.push_back(Events::ProjectDiscovered { row.project });
    for (const auto& row : rows)
        events.push_back(
            Events::GitStatusUpdated { row.project.id, detailsWith(GitStatus::dirty(1), remote) });
    scan(app.scratchPath(), events);

    for (const auto& row : rows)
        EXPECT_EQ(session.duplicateClones(row.project.id), row.clones) << row.name;
}

struct RemoteCase {
    const char* name;
    const char* remote;
    const char* normalized;
};

class NormalizedRemoteTest : public testing::TestWithParam<RemoteCase> { };

TEST_P(NormalizedRemoteTest, GivesTheComparableForm)
{
    EXPECT_EQ(ScanSession::normalizedRemote(GetParam().remote), GetParam().normalized);
}

// The scp form turns its colon into a slash, so `git@host:team/app.git` gives `host/team/app`. An
// ssh port gets the same treatment and becomes a path segment, which means `host/22/team/app` does
// not equal the scp form, while an https port keeps its colon. A `.git` ending is removed only
// when it ends the address: with a slash after it, the slash goes and `.git` stays.
INSTANTIATE_TEST_SUITE_P(Addresses, NormalizedRemoteTest,
    testing::Values(RemoteCase { "scp_style", "git@host:team/app.git", "host/team/app" },
        RemoteCase { "upper_case_scheme_trailing_slash", "HTTPS://host/team/app/", "host/team/app" },
        RemoteCase { "ssh_port_becomes_a_segment", "ssh://git@host:22/team/app.git", "host/22/team/app" },
        RemoteCase { "dot_git_before_a_slash_kept", "https://host/team/app.git/", "host/team/app.git" },
        RemoteCase { "https_port_kept", "https://host:8443/team/app", "host:8443/team/app" },
        RemoteCase { "surrounding_whitespace", "  git://host/team/app.git\n", "host/team/app" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });
