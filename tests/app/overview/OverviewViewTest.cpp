/*
 * Runs the overview page against real models: a temporary home and two git repositories are
 * scanned, and the page built on the results is checked for tile texts, bar segments, and the
 * selection each click leaves in the session. The fixture starts the scans and waits for them, so
 * a test begins with finished figures. Work finishes in the background, so the tests run the event
 * loop until a condition holds. Two last tests drive a single tile widget with contents made by
 * hand.
 */
#include "overview/OverviewView.h"

#include "aimodels/AIModelsModel.h"
#include "archive/ArchivesModel.h"
#include "cleanup/ScanSession.h"
#include "docker/DockerModel.h"
#include "organize/OrganizeModel.h"
#include "overview/DiskBar.h"
#include "overview/Legend.h"
#include "overview/TileGrid.h"
#include "services/ToastCenter.h"
#include "simulators/SimulatorsModel.h"
#include "widgets/AppAppearance.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"
#include "support/AllocatedBytes.h"
#include "support/DiskInside.h"
#include "support/GitRepoBuilder.h"
#include "support/TempHome.h"
#include "support/WidgetTesting.h"

#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace mossgate {

namespace {

using vellumtide::ByteCountFormatter::string;

// Runs the event loop while waiting, which lets results queued for this thread arrive. It returns
// false after 20 seconds, so callers must assert the result.
bool settle(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 20'000);
}

// Keeps the order of the grid, so comparing the result checks arrangement as well as presence.
QStringList titles(const TileGrid& grid)
{
    QStringList result;
    for (const OverviewTile* tile : grid.tiles())
        result << tile->content().title;
    return result;
}

// A real workspace scanned by the real engine: `repo` is fully synced with ignored node_modules;
// `packages/web` is a repository nested in it with an uncommitted file. The home holds an npm cache,
// Colima's data and Ollama's models.
class OverviewViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here leaves SetUp, and GoogleTest then skips the test body.
        ASSERT_TRUE(home.isValid());
        // The ignore file is committed before the folders it names are filled. Otherwise
        // node_modules and the nested repository would show as untracked and repo would count as
        // unsynced.
        repo.write(".gitignore", "node_modules/\npackages/\n").write("package.json", "{}\n").commit();
        // With a remote that has received the commit, and a clean working tree, repo has nothing
        // left to sync.
        repo.addBareRemote();
        repo.push();
        // Written after the push; being ignored, these files add reclaimable bytes without
        // changing the git status.
        repo.write("node_modules/left-pad/index.js", QByteArray(120'000, 'l'))
            .write(
                "node_modules/.package-lock.json", "{ \"packages\": { \"node_modules/left-pad\": {} } }\n");
        web.write("package.json", "{}\n").commit();
        web.write("node_modules/react/index.js", QByteArray(60'000, 'r'))
            .write("node_modules/.package-lock.json", "{ \"packages\": { \"node_modules/react\": {} } }\n");
        // This uncommitted file makes web the one project the unsynced tile counts.
        web.write("notes.txt", "not committed\n");
        // One store each for the Global caches, Docker and AI Models tiles. Nothing is written for
        // Android, so the page is expected to have no Android tile.
        home.writeFile(".npm/_cacache/index-v5/entry", QByteArray(30'000, 'n'));
        home.writeFile(".colima/disk.img", QByteArray(50'000, 'c'));
        home.writeFile(".ollama/models/blob", QByteArray(20'000, 'o'));

        // The three jobs start together and finish in no fixed order, so the wait below covers all
        // of them.
        session.startScan(repo.scratchPath());
        session.scanGlobalCaches();
        overview.refresh();
        // hasLoaded is asked as well as isLoading, because "not loading" alone would not show that
        // figures have arrived.
        ASSERT_TRUE(settle([this] {
            return !session.isScanning() && !session.isCacheScanning() && overview.hasLoaded()
                && !overview.isLoading();
        }));
    }

    // Finds the id the scan gave a project. The canonical path is compared because the temporary
    // folder may be reached through a symbolic link. When nothing matches, the failure is recorded
    // and a null id returned, so the caller's comparison fails too.
    QUuid projectAt(const QString& path) const
    {
        for (const vellumtide::Project& project : session.projects())
            if (project.url == QFileInfo(path).canonicalFilePath()) return project.id;
        ADD_FAILURE() << "no project at " << qPrintable(path);
        return {};
    }

    // Looks the widget up by its title, so changing a title in the page breaks the lookups here.
    OverviewTile* tile(const OverviewView& page, const QString& title) const
    {
        return test::child<OverviewTile>(page, title);
    }

    // Members are built from top to bottom and destroyed in reverse. The home and the toasts
    // therefore outlive the models below that are given their path, address or reference.
    vellumtide::test::TempHome home;
    vellumtide::test::GitRepoBuilder repo;
    // Created from repo, so it has to be declared after it.
    vellumtide::test::GitRepoBuilder web = repo.nested("packages/web");
    ToastCenter toasts;
    ScanSession session { toasts };
    SimulatorsModel simulators { &toasts, {} };
    OrganizeModel organize { &toasts };
    ArchivesModel archives { &toasts };
    OverviewModel overview { home.path(),
        OverviewModel::Options { {}, &vellumtide::DevToolFootprint::measured } };
    DockerModel docker { &toasts, {}, DockerModelOptions { .service = { .candidates = QStringList {} } } };
};

// Covers the page in one pass because the scan is costly: first texts, then the bar, then the
// clicks, which change the session.
TEST_F(OverviewViewTest, ARealScanFillsTheTilesAndTheirClicksSelectTheirSections)
{
    OverviewView page(session, simulators, organize, archives, overview, docker);
    page.resize(900, 760);
    // isVisible() is false for a child until its window is shown, so the visibility checks below
    // need this call.
    page.show();
    QCoreApplication::processEvents();

    const auto* space = test::child<TileGrid>(page, "spaceTiles");
    const auto* workspace = test::child<TileGrid>(page, "workspaceTiles");
    // The Simulators tile is expected just where the model says it can run.
    const QStringList expectedTiles = SimulatorsModel::runsHere()
        ? QStringList { "Project artifacts", "Global caches", "Simulators", "Docker", "AI Models" }
        : QStringList { "Project artifacts", "Global caches", "Docker", "AI Models" };
    EXPECT_EQ(titles(*space), expectedTiles);
    EXPECT_EQ(
        titles(*workspace), (QStringList { "Scattered projects", "Unsynced projects", "Archived projects" }));

    const OverviewTile::Content projects = tile(page, "Project artifacts")->content();
    // The expected text comes from the session's own total, so the block size of the file system
    // doesn't matter.
    EXPECT_EQ(projects.value, string(session.totalReclaimableBytes()));
    // Two repositories were scanned, but web lies inside repo, so the tile counts one project.
    EXPECT_TRUE(projects.detail.endsWith(", 1 project")) << qPrintable(projects.detail);
    EXPECT_EQ(tile(page, "Global caches")->content().value, string(session.totalCacheBytes()));
    if (SimulatorsModel::runsHere()) {
        // The simulators model was not asked to load, so its tile stays in the waiting state with
        // a spinner.
        EXPECT_EQ(tile(page, "Simulators")->content().detail, QStringLiteral("Asking Xcode\u2026"));
        EXPECT_TRUE(tile(page, "Simulators")->findChild<QWidget*>("spinner")->isVisible());
    }
    // Allocated bytes, not file length: on a disk with blocks of 4096 bytes, a file of 50'000
    // bytes can take 13 blocks, or 53'248 bytes.
    EXPECT_EQ(tile(page, "Docker")->content().value,
        string(vellumtide::test::allocatedBytes(home.filePath(".colima"))));
    EXPECT_TRUE(tile(page, "Docker")
                    ->content()
                    .detail.startsWith("Disk image on " + vellumtide::PlatformWords::thisComputer() + "; "));
    EXPECT_EQ(tile(page, "AI Models")->content().detail,
        "Ollama " + string(vellumtide::test::allocatedBytes(home.filePath(".ollama/models"))));
    EXPECT_EQ(tile(page, "Unsynced projects")->content().value, QStringLiteral("1"));
    EXPECT_EQ(tile(page, "Archived projects")->content().detail, QStringLiteral("Nothing archived yet"));

    // The scanned folder and the tools lie on the home volume, so all of them are on the bar.
    QStringList kinds;
    for (const DiskSegment& segment : page.segments())
        kinds << segment.name;
    ASSERT_TRUE(overview.disk().has_value());
    EXPECT_TRUE(test::child<DiskBar>(page, "diskBar")->isVisible());
    // Just the first four are compared, since what follows depends on the machine's disk.
    // Simulators has no segment, as no figures were loaded for it.
    EXPECT_EQ(kinds.mid(0, 4), (QStringList { "Project artifacts", "Global caches", "Docker", "AI Models" }));
    // Bar and legend must show one and the same list, or the legend would name parts the bar
    // doesn't draw.
    EXPECT_EQ(test::child<Legend>(page, "legend")->segments(), page.segments());

    for (const AppAppearance appearance : { AppAppearance::light, AppAppearance::dark }) {
        applyAppearance(appearance);
        test::saveScreenshot(page, "overview-" + toString(appearance));
    }
    // The appearance is set without naming a widget, so it would carry over into later tests if it
    // weren't put back.
    applyAppearance(AppAppearance::system);

    // Each click is checked through the session's selection before the next one overwrites it.
    tile(page, "Global caches")->click();
    EXPECT_EQ(session.selection(), SidebarSelection(SidebarSelection::Kind::globalCaches));
    tile(page, "Project artifacts")->click();
    EXPECT_EQ(session.selection(), SidebarSelection::project(projectAt(repo.path())));
    tile(page, "Docker")->click();
    EXPECT_EQ(session.selection(), SidebarSelection(SidebarSelection::Kind::docker));
    tile(page, "AI Models")->click();
    EXPECT_EQ(session.selection(), SidebarSelection(SidebarSelection::Kind::aiModels));
    tile(page, "Archived projects")->click();
    EXPECT_EQ(session.selection(), SidebarSelection(SidebarSelection::Kind::archived));
    // Comes last because it also turns on the unsynced filter, which stays on in the session. With
    // the filter, web is selected instead of repo.
    tile(page, "Unsynced projects")->click();
    EXPECT_TRUE(session.showOnlyUnsynced());
    EXPECT_EQ(session.selection(), SidebarSelection::project(projectAt(web.path())));
}

TEST_F(OverviewViewTest, MeasureAgainIsDisabledWhileTheToolsAreMeasured)
{
    OverviewView page(session, simulators, organize, archives, overview, docker);
    page.show();
    auto* button = test::child<QToolButton>(page, "measureAgain");
    // SetUp waited for the first measurement to end, so a disabled button here would mean the page
    // missed that.
    ASSERT_TRUE(button->isEnabled());
    const QString before = tile(page, "Docker")->content().value.value_or(QString());
    button->click();
    // Waits for the button to go off instead of checking at once, so the test doesn't depend on
    // the change happening within the click.
    ASSERT_TRUE(settle([&] { return !button->isEnabled(); }));
    // The last figures stay while the new ones are measured.
    EXPECT_EQ(tile(page, "Docker")->content().value, before);
    // Besides checking that the button returns, this lets the measurement end before the page and
    // the models are destroyed.
    ASSERT_TRUE(settle([&] { return button->isEnabled(); }));
}

// LM Studio's models on another disk, Hugging Face's here: the bar keeps AI Models' part on this disk as
// the page counts it (never "Everything else") and names the store elsewhere.
TEST_F(OverviewViewTest, AToolWithOneStoreOnAnotherDiskKeepsItsPartOnThisOne)
{
    // Sends LM Studio's downloads to ~/Models, the folder where the second disk gets mounted.
    home.writeFile(".lmstudio/settings.json", R"({"downloadsFolder": "~/Models"})");
    const vellumtide::test::DiskInside otherDisk(home.filePath("Models"));
    // Mounting a disk may not be permitted on a machine, and then the test is skipped, not failed.
    if (!otherDisk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(otherDisk.skipReason().toStdString());
    // Written after the mount: a file put there earlier would lie on the home disk, hidden beneath
    // the mount point.
    home.writeFile("Models/me/tuned-7B/tuned.Q4.gguf", QByteArray(40'000, 'w'));
    home.writeFile(".cache/huggingface/hub/models--org--name/blobs/abc123", QByteArray(30'000, 'h'));
    // The link target is relative to snapshots/r1: two steps up lead to models--org--name, and
    // from there to blobs/abc123.
    home.makeSymlink(
        ".cache/huggingface/hub/models--org--name/snapshots/r1/model.safetensors", "../../blobs/abc123");
    AIModelsModel models(&toasts, {}, AIModelsModelOptions::standard(home.path()));
    const QFuture<void> listing = models.load();
    ASSERT_TRUE(settle([&listing] { return listing.isFinished(); }));
    // From here the AI Models figure comes from the usage handed over next, not from the
    // overview's own measurement, so the usage must be listed before this point.
    overview.takeFigureFromPage(DevToolArea::aiModels);
    overview.setPageUsage(models.usage());
    overview.refresh();
    ASSERT_TRUE(settle([this] { return overview.hasLoaded() && !overview.isLoading(); }));
    const qint64 here = models.removableBytes(vellumtide::AIModelSource::huggingFace);
    // QHash::value returns 0 for a missing name. Were this figure 0, the comparison at the end
    // would pass even without the segment.
    ASSERT_GT(here, 0);
    // LM Studio must have bytes as well, or leaving them out of the segment would prove nothing.
    ASSERT_GT(models.removableBytes(vellumtide::AIModelSource::lmStudio), 0);

    OverviewView page(session, simulators, organize, archives, overview, docker);
    QHash<QString, qint64> bytes;
    for (const DiskSegment& segment : page.segments())
        bytes.insert(segment.name, segment.bytes);
    // The segment holds Hugging Face's bytes alone; LM Studio appears in the name but adds nothing
    // to the amount.
    EXPECT_EQ(bytes.value("AI Models (LM Studio on another disk)"), here);
    EXPECT_FALSE(bytes.contains("AI Models"));
}

TEST(OverviewTileWidget, ASpinnerStandsInForTheFigureAndNoActionMakesItInert)
{
    OverviewTile tile;
    int clicks = 0;
    // The fields are title, icon, swatch, value, detail and action. A missing value brings the
    // spinner, and a missing action disables the tile.
    tile.setContent({ "Simulators", "iphone", std::nullopt, std::nullopt, "Asking Xcode\u2026", {} });
    tile.resize(260, tile.sizeHint().height());
    tile.show();
    EXPECT_TRUE(tile.findChild<QWidget*>("spinner")->isVisible());
    EXPECT_FALSE(tile.findChild<QWidget*>("value")->isVisible());
    EXPECT_FALSE(tile.isEnabled());
    tile.click();

    // The same tile gets new content, so this also checks the way back from spinner to figure and
    // from disabled to enabled.
    tile.setContent({ "Simulators", "iphone", std::nullopt, "5 GB", "2 runtimes", [&clicks] { ++clicks; } });
    EXPECT_FALSE(tile.findChild<QWidget*>("spinner")->isVisible());
    EXPECT_TRUE(tile.findChild<QWidget*>("value")->isVisible());
    tile.click();
    // Exactly one: setting content twice must not make one click run the action twice.
    EXPECT_EQ(clicks, 1);
}

TEST(OverviewTileWidget, OnlyATileWithAnActionLightsUpUnderThePointer)
{
    for (const bool clickable : { false, true }) {
        OverviewTile tile;
        tile.setContent({ "Archived projects", "archivebox.circle", std::nullopt, "0", "Nothing archived yet",
            clickable ? std::function<void()>([] {}) : std::function<void()>() });
        tile.resize(260, tile.sizeHint().height());
        tile.show();
        // The event is sent straight to the tile, so the result doesn't depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
        QCoreApplication::sendEvent(&tile, &enter);
        // The tile records the pointer with or without an action; what differs is the fill.
        EXPECT_TRUE(tile.isHovered());
        // Samples a point near the top edge at half the width, where the background is expected
        // and not text or an icon.
        const QColor fill = tile.grab().toImage().pixelColor(tile.width() / 2, 2);
        EXPECT_EQ(fill, Palette::color(clickable ? Color::surfaceSecondary : Color::surface)) << clickable;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&tile, &leave);
        EXPECT_FALSE(tile.isHovered());
    }
}

} // namespace

} // namespace mossgate
