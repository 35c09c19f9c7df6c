/*
 * Drives a session through scripted scans and checks how its results, selection and signals react
 * when a scan starts, is replaced, is cancelled or completes. The fake engine keeps the sink of
 * each start; a test sends events through it from a worker thread, and they reach the session only
 * once the test's own thread runs its queued calls. Results are therefore read after settle or
 * processEvents. The fixture's scan helper makes the whole trip and adds the completion itself, so
 * tests that look at a running scan call startScan and send on their own.
 */
#include "app/cleanup/ScanSessionFakes.h"

#include "scan/ScanOptions.h"

#include "support/TempHome.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {
// Just a prefix for made-up paths: the fake engine reads no disk, so the tests create no such
// folder.
const QString kRoot = QStringLiteral("/scan-root");
} // namespace

TEST_F(ScanSessionTest, StartingAScanResetsResultsAndStartsTheEngine)
{
    const Project a = makeProject(kRoot + "/a");
    scan(kRoot,
        { Events::ProjectDiscovered { a },
            Events::ItemsClassified { a.id, { makeItem(a, "node_modules") } } });
    // A page that belongs to no project has nothing to lose when the results are cleared, so it
    // stays selected over the restart and leaves no path pending.
    session.setSelection(SidebarSelection(SidebarSelection::Kind::docker));

    // The trailing slash must be gone both in the session and in what the engine gets, or paths
    // built from the root would not compare equal: "/scan-root/" becomes "/scan-root".
    session.startScan(kRoot + "/");
    EXPECT_EQ(session.rootURL(), kRoot);
    EXPECT_TRUE(session.isScanning());
    // Until the first progress event arrives, the root itself stands as the current path.
    EXPECT_EQ(session.currentPath(), kRoot);
    EXPECT_TRUE(session.projects().isEmpty());
    EXPECT_TRUE(session.itemsByProject().isEmpty());
    EXPECT_TRUE(session.selectedItemIDs().isEmpty());
    EXPECT_EQ(session.selection(), SidebarSelection(SidebarSelection::Kind::docker));
    EXPECT_EQ(session.pendingSelectionPath(), std::nullopt);
    ASSERT_EQ(engine.starts.size(), 2u);
    EXPECT_EQ(engine.starts.back().root, kRoot);
    EXPECT_FALSE(engine.starts.back().options.skipsHiddenAndBundlesOutsideProjects);
    EXPECT_TRUE(engine.starts.back().options.skippedNamesAtRoot.isEmpty());
    EXPECT_TRUE(engine.starts.front().run->cancelled == false) << "a completed scan is not cancelled again";
}

TEST_F(ScanSessionTest, AppliesEventsInOrderAndPreselectsSafeItems)
{
    const Project clean = makeProject(kRoot + "/clean");
    const Project dirty = makeProject(kRoot + "/dirty");
    const Project ahead = makeProject(kRoot + "/ahead");
    const Project unknown = makeProject(kRoot + "/unknown");
    const CleanableItem cleanSafe = makeItem(clean, "node_modules");
    const CleanableItem cleanCaution = makeItem(clean, "tmp", CleanConfidence::caution);
    const CleanableItem dirtySafe = makeItem(dirty, "node_modules");
    const CleanableItem aheadSafe = makeItem(ahead, "target");
    const CleanableItem unknownSafe = makeItem(unknown, "dist");

    // Git states are sent before the items because the ticking depends on them. The size of one
    // item comes twice, and the later 8192 must replace 4096 rather than add to it.
    scan(kRoot,
        { Events::Progress { kRoot + "/clean" }, Events::ProjectDiscovered { clean },
            Events::ProjectDiscovered { dirty }, Events::ProjectDiscovered { ahead },
            Events::ProjectDiscovered { unknown },
            Events::GitStatusUpdated { clean.id, detailsWith(GitStatus::fullySynced()) },
            Events::GitStatusUpdated { dirty.id, detailsWith(GitStatus::dirty(2)) },
            Events::GitStatusUpdated { ahead.id, detailsWith(GitStatus::aheadOfRemote(1)) },
            Events::ItemsClassified { clean.id, { cleanSafe, cleanCaution } },
            Events::ItemsClassified { dirty.id, { dirtySafe } },
            Events::ItemsClassified { ahead.id, { aheadSafe } },
            Events::ItemsClassified { unknown.id, { unknownSafe } },
            Events::SizeUpdated { cleanSafe.id, 4096 }, Events::SizeUpdated { cleanSafe.id, 8192 } });

    EXPECT_EQ(session.projects(), (QList<Project> { clean, dirty, ahead, unknown }));
    // Of the four safe items three are ticked. Uncommitted changes keep the dirty project's item
    // out, while one unpushed commit does not, and neither does a git state that never arrived.
    // The caution item stays out although its project is fully synced.
    EXPECT_EQ(session.selectedItemIDs(), (QSet<QUuid> { cleanSafe.id, aheadSafe.id, unknownSafe.id }));
    EXPECT_EQ(session.sizeByItem().value(cleanSafe.id), 8192);
    EXPECT_EQ(session.gitStatus(dirty.id), GitStatus::dirty(2));
    EXPECT_EQ(session.currentPath(), QString());
    EXPECT_FALSE(session.isScanning());
    EXPECT_EQ(session.selection(), SidebarSelection(SidebarSelection::Kind::overview));
}

TEST_F(ScanSessionTest, PreselectionNeverUnticksWhatTheUserTicked)
{
    const Project p = makeProject(kRoot + "/p");
    const CleanableItem safe = makeItem(p, "node_modules");
    const CleanableItem caution = makeItem(p, "out", CleanConfidence::caution);
    session.startScan(kRoot);
    engine.send({ Events::ProjectDiscovered { p }, Events::ItemsClassified { p.id, { safe, caution } } });
    ASSERT_TRUE(settle([&] { return session.selectedItemIDs().contains(safe.id); }));
    // From the preselected set holding just the safe item, these two calls leave just the caution
    // item: the first ticks it, the second unticks the safe one.
    session.toggleItem(caution);
    session.toggleItem(safe);

    // The same items arrive again with the same ids. Preselection adds to the set instead of
    // replacing it, so the caution item ticked by hand stays and the safe one is ticked anew.
    engine.send({ Events::ItemsClassified { p.id, { safe, caution } }, Events::ScanCompleted {} });
    ASSERT_TRUE(settle([&] { return !session.isScanning(); }));
    EXPECT_EQ(session.selectedItemIDs(), (QSet<QUuid> { safe.id, caution.id }));
}

TEST_F(ScanSessionTest, RescanSelectsTheSameProjectByPath)
{
    const Project a = makeProject(kRoot + "/a");
    const Project b = makeProject(kRoot + "/b");
    scan(kRoot, { Events::ProjectDiscovered { a }, Events::ProjectDiscovered { b } });
    session.setSelection(SidebarSelection::project(b.id));

    // The old project's id means nothing in the new scan, so the session remembers the path,
    // clears the selection and hands back a future that finishes with the scan.
    const QFuture<void> done = session.rescanAndWait();
    EXPECT_EQ(session.selection(), std::nullopt);
    EXPECT_EQ(session.pendingSelectionPath(), b.url);
    EXPECT_FALSE(done.isFinished());

    // Same paths but new ids, as makeProject draws a fresh one on each call. Only the path can
    // link the old b to the new one.
    const Project newA = makeProject(a.url);
    const Project newB = makeProject(b.url);
    engine.send({ Events::ProjectDiscovered { newA } });
    ASSERT_TRUE(settle([&] { return session.projects().size() == 1; }));
    EXPECT_EQ(session.selection(), std::nullopt) << "waits for the remembered path";
    engine.send({ Events::ProjectDiscovered { newB }, Events::ScanCompleted {} });
    ASSERT_TRUE(settle([&] { return done.isFinished(); }));
    EXPECT_EQ(session.selection(), SidebarSelection::project(newB.id));
    EXPECT_EQ(session.pendingSelectionPath(), std::nullopt);
}

TEST_F(ScanSessionTest, AnUnknownSelectedProjectFallsBackToTheOverview)
{
    // No project has this id, so there is no path to remember and the start cannot leave a
    // selection pending.
    session.setSelection(SidebarSelection::project(QUuid::createUuid()));
    session.startScan(kRoot);
    EXPECT_EQ(session.selection(), SidebarSelection(SidebarSelection::Kind::overview));
    EXPECT_EQ(session.pendingSelectionPath(), std::nullopt);
}

TEST_F(ScanSessionTest, NextSelectionPathWaitsBehindTheShownPage)
{
    const Project moved = makeProject(kRoot + "/moved");
    session.setSelection(SidebarSelection(SidebarSelection::Kind::organize));
    session.setNextSelectionPath(moved.url);

    // Starting the scan takes the path over: it moves from next to pending and is cleared, so it
    // counts for this one scan. It has to be set before the start.
    session.startScan(kRoot);
    EXPECT_EQ(session.nextSelectionPath(), std::nullopt);
    EXPECT_EQ(session.pendingSelectionPath(), moved.url);
    EXPECT_EQ(session.selection(), SidebarSelection(SidebarSelection::Kind::organize));

    // The other project is found first and must not take the selection while a path is pending;
    // the page gives way only to the project at that path.
    engine.send(
        { Events::ProjectDiscovered { makeProject(kRoot + "/other") }, Events::ProjectDiscovered { moved } });
    ASSERT_TRUE(settle([&] { return session.projects().size() == 2; }));
    EXPECT_EQ(session.selection(), SidebarSelection::project(moved.id));
}

TEST_F(ScanSessionTest, NextSelectionPathReplacesASelectedProject)
{
    const Project a = makeProject(kRoot + "/a");
    scan(kRoot, { Events::ProjectDiscovered { a } });
    session.setSelection(SidebarSelection::project(a.id));
    session.setNextSelectionPath(kRoot + "/elsewhere");

    // Both the selected project and the path set beforehand could be pending now. The path set
    // beforehand wins, and a's own path is dropped.
    session.startScan(kRoot);
    EXPECT_EQ(session.selection(), std::nullopt);
    EXPECT_EQ(session.pendingSelectionPath(), kRoot + "/elsewhere");
}

TEST_F(ScanSessionTest, APendingPathNeverFoundSelectsTheFirstProject)
{
    const Project a = makeProject(kRoot + "/a");
    session.setNextSelectionPath(kRoot + "/gone");
    // While the scan runs, the pending path could still turn up. Only its completion settles that
    // it won't, and then the first project found is selected.
    scan(kRoot, { Events::ProjectDiscovered { a }, Events::ProjectDiscovered { makeProject(kRoot + "/b") } });
    EXPECT_EQ(session.selection(), SidebarSelection::project(a.id));
    EXPECT_EQ(session.pendingSelectionPath(), std::nullopt);

    session.setNextSelectionPath(kRoot + "/gone");
    // With no project at all there is nothing to fall back to, so the selection ends up empty
    // instead of going to the overview.
    scan(kRoot, {});
    EXPECT_EQ(session.selection(), std::nullopt);
}

TEST_F(ScanSessionTest, WithNothingSelectedTheFirstDiscoveredProjectIsSelected)
{
    session.startScan(kRoot);
    session.setSelection(std::nullopt);
    const Project a = makeProject(kRoot + "/a");
    // No path is pending here, so the first discovery is selected at once and the second leaves it
    // alone.
    engine.send({ Events::ProjectDiscovered { a }, Events::ProjectDiscovered { makeProject(kRoot + "/b") } });
    ASSERT_TRUE(settle([&] { return session.projects().size() == 2; }));
    EXPECT_EQ(session.selection(), SidebarSelection::project(a.id));
}

TEST_F(ScanSessionTest, EventsOfAReplacedScanAreIgnored)
{
    session.startScan(kRoot + "/first");
    const Project stale = makeProject(kRoot + "/first/p");
    session.startScan(kRoot + "/second");
    EXPECT_TRUE(engine.starts.at(0).run->cancelled);

    // Goes through the sink of scan 0, which the fake keeps working after the cancel. The session
    // itself has to tell the two runs apart, or the stale completion would end the second scan.
    engine.send({ Events::ProjectDiscovered { stale }, Events::ScanCompleted {} }, 0);
    const Project fresh = makeProject(kRoot + "/second/p");
    engine.send({ Events::ProjectDiscovered { fresh } }, 1);
    ASSERT_TRUE(settle([&] { return !session.projects().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(session.projects(), QList<Project> { fresh });
    EXPECT_TRUE(session.isScanning()) << "the replaced scan's completion is not the new one's";
    EXPECT_EQ(session.rootURL(), kRoot + "/second");
}

TEST_F(ScanSessionTest, CancelKeepsPartialResultsAndIgnoresLaterEvents)
{
    const Project a = makeProject(kRoot + "/a");
    session.startScan(kRoot);
    engine.send({ Events::Progress { kRoot + "/a" }, Events::ProjectDiscovered { a } });
    ASSERT_TRUE(settle([&] { return session.projects().size() == 1; }));
    // Replaces the scan that is still running and empties the projects, so the count of one
    // awaited below comes from the new run.
    const QFuture<void> done = session.rescanAndWait();
    engine.send({ Events::ProjectDiscovered { a }, Events::Progress { kRoot + "/a/deep" } });
    ASSERT_TRUE(settle([&] { return session.projects().size() == 1; }));

    session.cancelScan();
    EXPECT_FALSE(session.isScanning());
    EXPECT_TRUE(engine.starts.back().run->cancelled);
    // Cancelling finishes the future too; otherwise whoever waits for the rescan would wait for a
    // completion that is ignored.
    EXPECT_TRUE(done.isFinished());
    engine.send({ Events::ProjectDiscovered { makeProject(kRoot + "/b") }, Events::ScanCompleted {} });
    // Nothing is expected to change, so there is no condition to settle on. This runs the calls
    // already queued, giving a late event its chance to do harm.
    QCoreApplication::processEvents();
    EXPECT_EQ(session.projects().size(), 1);
    EXPECT_EQ(session.currentPath(), kRoot + "/a/deep") << "a cancelled scan keeps the last reported path";
}

TEST_F(ScanSessionTest, CancelWithoutAScanAndRescanWithoutAFolderDoNothing)
{
    QSignalSpy scanning(&session, &ScanSession::isScanningChanged);
    session.cancelScan();
    EXPECT_FALSE(session.isScanning());
    EXPECT_EQ(scanning.count(), 0);
    // Without an earlier root there is nothing to scan again. The future comes back already
    // finished, so a caller can wait on it without checking first.
    EXPECT_TRUE(session.rescanAndWait().isFinished());
    EXPECT_TRUE(engine.starts.empty());
}

TEST_F(ScanSessionTest, RepeatedProgressNotifiesOnce)
{
    session.startScan(kRoot);
    // Created after the start, which sets the current path to the root and would otherwise be
    // counted as well.
    QSignalSpy path(&session, &ScanSession::currentPathChanged);
    engine.send({ Events::Progress { kRoot + "/x" } });
    ASSERT_TRUE(settle([&] { return session.currentPath() == kRoot + "/x"; }));
    engine.send({ Events::Progress { kRoot + "/x" } });
    engine.send({ Events::Progress { kRoot + "/x" } });
    QCoreApplication::processEvents();
    EXPECT_EQ(path.count(), 1);
}

TEST_F(ScanSessionTest, ABurstOfSizesIsAppliedInFewBatches)
{
    const Project p = makeProject(kRoot + "/p");
    QList<CleanableItem> items;
    for (int i = 0; i < 10000; ++i)
        items.append(makeItem(p, QString::number(i)));
    std::vector<ScanEvent> events { Events::ProjectDiscovered { p },
        Events::ItemsClassified { p.id, items } };
    for (const CleanableItem& item : items)
        events.push_back(Events::SizeUpdated { item.id, 512 });
    events.push_back(Events::ScanCompleted {});

    session.startScan(kRoot);
    QSignalSpy sizes(&session, &ScanSession::sizeByItemChanged);
    // The worker is joined while this thread is blocked, so all 10003 events are queued before the
    // session applies the first one.
    engine.send(events);
    ASSERT_TRUE(settle([&] { return !session.isScanning(); }));
    EXPECT_EQ(session.sizeByItem().size(), 10000);
    EXPECT_EQ(session.reclaimableBytes(p.id), 10000 * 512);
    // An upper bound, not an exact count, since how the queue is split into batches is left open.
    // One signal per size would give 10000.
    EXPECT_LE(sizes.count(), 3) << "signals are announced once per batch, not per event";
}

TEST_F(ScanSessionTest, DestroyingTheSessionStopsItsScan)
{
    // A second session on the same fakes, so that it can be destroyed in the middle of a scan
    // while the fixture's own stays whole.
    auto own = std::make_unique<ScanSession>(toasts,
        ScanSession::Dependencies {
            engine.starter(), archives.starter(), mounter, pauses.delay(), archives.serverStarter() });
    own->startScan(kRoot);
    own.reset();
    EXPECT_TRUE(engine.starts.back().run->cancelled);
    // The fake still holds the sink of the destroyed session. Sending through it and running the
    // queue must not reach the dead object; the test passes by getting through this.
    engine.send({ Events::ProjectDiscovered { makeProject(kRoot + "/a") } });
    QCoreApplication::processEvents();
}

// The base fixture is built first, so its session exists before the temporary home does. The
// session must therefore look up the home when a scan starts, not when it is constructed.
class ScanSessionHomeTest : public ScanSessionTest {
protected:
    vellumtide::test::TempHome home;
};

TEST_F(ScanSessionHomeTest, OnlyTheHomeFolderItselfGetsTheHomeOptions)
{
    ASSERT_TRUE(home.isValid());
    const QString projects = home.makeDir("Code");
    session.startScan(home.path() + "/");
    // Copied rather than referenced, because the next startScan appends to the vector of starts
    // and may move its elements.
    const ScanOptions ofHome = engine.starts.back().options;
    EXPECT_TRUE(ofHome.skipsHiddenAndBundlesOutsideProjects);
    EXPECT_FALSE(ofHome.skippedNamesAtRoot.isEmpty());
    // The canonical path has symbolic links resolved. A temporary folder may be reached through
    // one, and then the plain path would not match.
    EXPECT_TRUE(ofHome.neverProjects.contains(QDir(home.path()).canonicalPath()));
    session.startScan(projects);
    const ScanOptions ofProjects = engine.starts.back().options;
    EXPECT_FALSE(ofProjects.skipsHiddenAndBundlesOutsideProjects);
    EXPECT_TRUE(ofProjects.skippedNamesAtRoot.isEmpty());
    EXPECT_TRUE(ofProjects.neverProjects.contains(QDir(home.path()).canonicalPath()))
        << "the home is never a project, whichever folder is scanned";
}

TEST_F(ScanSessionHomeTest, AgentParentFolderLiesStrictlyInsideTheScanAndHoldsFewProjects)
{
    ASSERT_TRUE(home.isValid());
    const QString root = home.path() + "/Code";
    const Project direct = makeProject(root + "/direct");
    const Project pair1 = makeProject(root + "/pair/one");
    const Project pair2 = makeProject(root + "/pair/two");
    const Project crowd1 = makeProject(root + "/crowd/a");
    const Project crowd2 = makeProject(root + "/crowd/b");
    const Project crowd3 = makeProject(root + "/crowd/c");
    scan(root,
        { Events::ProjectDiscovered { direct }, Events::ProjectDiscovered { pair1 },
            Events::ProjectDiscovered { pair2 }, Events::ProjectDiscovered { crowd1 },
            Events::ProjectDiscovered { crowd2 }, Events::ProjectDiscovered { crowd3 } });

    // The parent of this project is the scanned root itself, which does not count as strictly
    // inside. Of the others, the folder with two projects is offered and the one with three is
    // not.
    EXPECT_EQ(session.agentParentFolder(direct), std::nullopt);
    EXPECT_EQ(session.agentParentFolder(pair1), root + "/pair");
    EXPECT_EQ(session.agentParentFolder(crowd2), std::nullopt);

    const Project inHome = makeProject(home.path() + "/tool");
    // Scanning the folder above the home puts the home strictly inside the scan with a single
    // project in it. Both conditions hold, so only the rule about the home can turn it down.
    scan(QFileInfo(home.path()).path(), { Events::ProjectDiscovered { inHome } });
    EXPECT_EQ(session.agentParentFolder(inHome), std::nullopt) << "the account's home belongs to no project";
}
