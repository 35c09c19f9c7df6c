/*
 * Checks the callbacks that connect the application's models: what follows a move, a restore, an
 * archive or a removal, and in which order. Scans are driven by a fake engine and index builds are
 * held until a test releases them, so a test can stop between two steps and see that the later one
 * has not happened yet. The futures returned by the callbacks finish only when their whole chain
 * is done.
 */
#include "shell/AppModels.h"

#include "agents/AgentsModel.h"
#include "aimodels/AIModelsModel.h"
#include "android/AndroidModel.h"
#include "apps/AppsModel.h"
#include "app/agents/HeldIndexBuilds.h"
#include "app/shell/ShellFixture.h"
#include "archive/ArchivesModel.h"
#include "organize/OrganizeModel.h"
#include "overview/OverviewModel.h"
#include "support/WidgetTesting.h"

#include "scan/HomeMap.h"

#include <QDir>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// The models wired as at start-up, with agent-history builds the test releases by hand.
class AppModelsTest : public ShellFixture {
protected:
    AppModelsTest()
    {
        models = makeModels(indexBuilds.loader());
        root = folder(QStringLiteral("Code"));
    }
    // The models belong to the base fixture and outlive indexBuilds, so builds still held are let
    // go before that member is destroyed.
    ~AppModelsTest() override { indexBuilds.releaseAll(); }

    // Accounts for the first engine start, which is why a rescan later shows up as the second.
    void scanFixture()
    {
        models->session().startScan(root);
        finishScan(ProjectsFixture(root).events());
    }

    HeldIndexBuilds indexBuilds;
    QString root;
};

TEST_F(AppModelsTest, AfterOrganizeChangedTheDiskTheRescanEndsBeforeTheHistoryReloads)
{
    scanFixture();
    const QFuture<void> done = models->organize().onFilesystemChanged();
    ASSERT_EQ(engine.starts.size(), 2u);
    EXPECT_EQ(engine.starts.back().root, root);
    // Gives a history reload that started too early the chance to show itself. Without this,
    // generation 0 could simply mean that nothing had run yet.
    drainWork();
    EXPECT_EQ(models->agents().generation(), 0) << "the history waits for the rescan";

    finishScan({});
    ASSERT_TRUE(settle([this] { return models->agents().generation() == 1; }));
    // The reload has begun, as generation 1 shows, but its build is still held, so the future must
    // stay open.
    EXPECT_FALSE(done.isFinished());
    indexBuilds.release(0);
    EXPECT_TRUE(settle([&] { return done.isFinished(); }));
}

TEST_F(AppModelsTest, AfterARestoreOrganizeRefreshesLastWithTheNewIndex)
{
    scanFixture();
    bool refreshedAfterIndex = false;
    // Each change overwrites the flag, so at the end it describes the last one. An early refresh
    // followed by a correct one passes, while a last refresh made before the index was ready
    // fails.
    QObject::connect(&models->organize(), &OrganizeModel::changed, &models->organize(),
        [&] { refreshedAfterIndex = !models->agents().isLoading() && models->agents().generation() == 1; });
    const QFuture<void> done = models->archives().onFilesystemChanged();
    finishScan({});
    ASSERT_TRUE(settle([this] { return indexBuilds.started() == 1; }));
    drainWork();
    EXPECT_FALSE(models->organize().hasLoaded());
    indexBuilds.release(0);
    ASSERT_TRUE(settle([&] { return done.isFinished(); }));
    EXPECT_TRUE(refreshedAfterIndex);
}

TEST_F(AppModelsTest, AMovedProjectIsSelectedNextByItsResolvedPath)
{
    const QString target = folder(QStringLiteral("Projects/app"));
    const QString link
        = home.makeSymlink(QStringLiteral("linked"), home.filePath(QStringLiteral("Projects")));
    // The path goes through the link, while the session is expected to hold the canonical path of
    // the real folder, the form in which the two spellings are equal.
    models->organize().selectAfterMove(link + QStringLiteral("/app"));
    EXPECT_EQ(models->session().nextSelectionPath(), QFileInfo(target).canonicalFilePath());
}

TEST_F(AppModelsTest, AnArchivedProjectIsRecordedBeforeItFinishesAndOrganizeRefreshesAfterwards)
{
    scanFixture();
    const vellumtide::Project big = models->session().projects().constFirst();
    models->session().trackArchive(big, archives.stream(big.url, QStringLiteral("/Volumes/Backup")),
        vellumtide::ArchiveLocations::Folder { QStringLiteral("/Volumes/Backup/big") });
    EXPECT_EQ(archives.record(), std::nullopt);
    // No event has been sent yet, so the record must come from trackArchive() itself. Organize
    // already leaves the path out of reach of a second use by listing it as archived.
    ASSERT_EQ(models->archives().records().size(), 1);
    EXPECT_EQ(models->archives().records().constFirst().originalPath, big.url);
    EXPECT_EQ(models->organize().archivedPaths(), QStringList { big.url });
    EXPECT_FALSE(models->organize().hasLoaded()) << "not before the original is gone";

    archives.send({ vellumtide::ArchiveEvents::Finished { QStringLiteral("Backup") } });
    EXPECT_TRUE(settle([this] { return models->organize().hasLoaded(); }));
}

TEST_F(AppModelsTest, EveryFolderScannedIsKeptFromTheTrashWhileTheModelsLive)
{
    const QString other = folder(QStringLiteral("Elsewhere/Work"));
    scanFixture();
    models->session().startScan(other);
    finishScan({});
    // Asks the process-wide map anew on each call, so the same question can be put again after the
    // models are gone.
    const auto takenBy
        = [](const QString& path) { return vellumtide::HomeMap::current().takenBy(path); };
    EXPECT_EQ(takenBy(other), QStringLiteral("it is your projects folder"));
    EXPECT_EQ(
        takenBy(home.filePath(QStringLiteral("Elsewhere"))), QStringLiteral("it holds your projects folder"));

    // Destroying the models must also withdraw their entry from the shared map, or the folder
    // would stay protected with no owner.
    models.reset();
    EXPECT_EQ(takenBy(other), std::nullopt);
}

TEST_F(AppModelsTest, CallbacksWhoseTargetIsGoneSkipItsStep)
{
    scanFixture();
    delete &models->overview();
    // With the overview gone there is nothing to wait for, so the future comes back already
    // finished.
    EXPECT_TRUE(models->aiModels().onRemoved().isFinished());
    EXPECT_TRUE(models->android().onRemoved().isFinished());
    EXPECT_TRUE(models->apps().onRemoved().isFinished());

    delete &models->archives();
    EXPECT_TRUE(models->organize().archivedPaths().isEmpty());

    // The deletions add up: from here on the overview, the archives and the session are all gone.
    // Organize gets no project paths and no rescan can run, yet the chain goes on to the history
    // reload and still finishes.
    delete &models->session();
    EXPECT_TRUE(models->organize().inputs().projectPaths.isEmpty());
    const QFuture<void> done = models->organize().onFilesystemChanged();
    ASSERT_TRUE(settle([this] { return indexBuilds.started() == 1; })) << "the history reload still runs";
    indexBuilds.release(0);
    EXPECT_TRUE(settle([&] { return done.isFinished(); }));
}

} // namespace
