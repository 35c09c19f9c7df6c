/*
 * Drives the Docker page with clicks and key presses over a fake docker client, then compares the
 * page's texts, the model's state and the commands the fake recorded. One fixture opens the page
 * alone over its own model; the end-to-end fixture builds the application's models, finishes a
 * scan and reaches the page through the sidebar. FAKE_DOCKER_ variables choose how the fake
 * answers: set before opening they shape the first load, set later they shape the next command or
 * reload. Loads and removals run asynchronously, so the tests wait for a state to settle before
 * they read results, and docker.changes() is the proof of what was or was not altered.
 */
#include "docker/DockerView.h"

#include "app/cleanup/CleanupViewTesting.h"
#include "app/docker/DockerTesting.h"
#include "app/shell/ShellFixture.h"
#include "docker/ConfirmDockerRemoveSheet.h"
#include "docker/ContainerRow.h"
#include "docker/DockerPlatformTexts.h"
#include "docker/ImageRow.h"
#include "docker/VolumeRow.h"
#include "overview/OverviewModel.h"
#include "shell/MainSplitView.h"
#include "shell/SidebarModel.h"
#include "shell/SidebarView.h"
#include "widgets/LineLabel.h"
#include "widgets/TintedButton.h"

#include "support/TestNames.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

using namespace mossgate;
using namespace mossgate::test;
using Kind = SidebarSelection::Kind;
using vellumtide::test::RecordedDocker::anonymousVolume;
using vellumtide::test::RecordedDocker::webImage;

namespace {

// The page titles this container "old-worker", but the removal hands docker its full ID, so the
// expected `rm` command needs the ID spelled out.
const QString oldWorkerID
    = QStringLiteral("62e0248b60f206ef00a7d2bbb1fd6f034e33bf03c696e4fa5bb1fb35dad9d83c");

// Finds a row by kind as well as title: qobject_cast gives null for rows of another kind, so an
// image and a volume with the same title cannot be mixed up. A title that is not there records a
// failure and returns null.
template <typename Row> Row* rowTitled(const DockerView& view, const QString& title)
{
    for (DockerRow* row : view.rows())
        if (auto* typed = qobject_cast<Row*>(row); typed && typed->title() == title) return typed;
    // ASSERT_* returns without a value and so cannot stand in a function that returns a pointer;
    // ADD_FAILURE records the failure and lets the function go on.
    ADD_FAILURE() << "no row " << title.toStdString();
    return nullptr;
}

// Looks up the cell first and the label inside it second, because the header's cells share the
// label names "metricValue" and "metricLabel". An absent cell gives an empty text, which then
// fails the caller's comparison; in a cell that exists, the label must exist too.
QString labelIn(const QWidget& widget, const char* name, const char* label = "metricValue")
{
    const auto* cell = widget.findChild<QWidget*>(QLatin1String(name));
    return cell ? cell->findChild<LineLabel*>(QLatin1String(label))->text() : QString();
}

// The page over a model of its own, on the fake client.
class DockerViewTest : public DockerFixture {
protected:
    // Builds the model, shows the page over it and waits until a load has ended and none is
    // running. Whatever the model takes at creation, such as the arguments, reportTimeout and the
    // fake's setup, must be set before this call. Call it once per test: the model is assigned
    // first, so a second call would destroy the old model while its view still stands.
    void open(const QStringList& arguments = {})
    {
        model = makeModel(arguments);
        view = std::make_unique<DockerView>(*model, overview);
        view->resize(900, 900);
        view->show();
        ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isLoading(); }));
    }

    // Members are destroyed in reverse order, so the view goes first, then the model, then this
    // overview; the view is built on both and must not outlive them. The toasts and the fake
    // client belong to the base class and go later still.
    OverviewModel overview { QDir::tempPath() };
    std::unique_ptr<DockerModel> model;
    std::unique_ptr<DockerView> view;
};

// Compares the page with the recorded snapshot, from the header's totals down to the rows of the
// three kinds.
TEST_F(DockerViewTest, OpeningThePageLoadsOnceAndShowsTheRecordedSnapshot)
{
    open();
    // A load runs `docker version` once, so the number of those runs stands for the number of
    // loads.
    EXPECT_EQ(runsOf("version"), 1);
    view->hide();
    view->show();
    EXPECT_EQ(runsOf("version"), 1) << "shown again, it does not reload";

    EXPECT_EQ(labelIn(*view, "imagesCell"), "2.22 GB");
    EXPECT_EQ(labelIn(*view, "imagesCell", "metricLabel"), "4 images");
    // Running containers out of all: shop-db-1 runs, as its Stop button shows below, and
    // old-worker has exited.
    EXPECT_EQ(labelIn(*view, "containersCell"), "1 of 2");
    EXPECT_EQ(labelIn(*view, "volumesCell", "metricLabel"), "3 volumes");
    EXPECT_EQ(child<LineLabel>(*view, "buildCacheBytes")->text(), "2.2 GB");
    EXPECT_TRUE(
        child<LineLabel>(*view, "buildCacheDetail")->text().startsWith("3 cached layers, last used "));
    // Of the four images, postgres:16 is used by a container, which leaves three.
    EXPECT_EQ(child<QPushButton>(*view, "selectUnusedButton")->text(), "Select 3 Unused Images");
    EXPECT_EQ(view->rows().size(), 4 + 2 + 3);

    // An image without a tag is titled by the first 12 digits of its ID, and its label reads
    // "untagged" in place of "unused".
    const ImageRow* dangling = rowTitled<ImageRow>(*view, "4ca2d821beb2");
    EXPECT_EQ(dangling->tags(), QStringList { "untagged" });
    const ImageRow* web = rowTitled<ImageRow>(*view, "web:latest");
    EXPECT_EQ(web->tags(), QStringList { "unused" });
    // The further tag is web:1.4. Both tags name one image, so removing the row takes both, as the
    // `rmi` command in the end-to-end removal test shows.
    EXPECT_TRUE(web->detail().endsWith(" · no containers · 1 more tag, removed together"));
    EXPECT_EQ(web->sizeText(), "523.4 MB");
    const ImageRow* postgres = rowTitled<ImageRow>(*view, "postgres:16");
    EXPECT_TRUE(postgres->tags().isEmpty());
    // An image in use cannot be ticked at all, so it cannot get into a removal; the tooltip says
    // what has to go first.
    EXPECT_FALSE(postgres->checkbox()->isEnabled());
    EXPECT_EQ(postgres->checkbox()->toolTip(), "A container uses this image. Remove the container first.");
    EXPECT_TRUE(postgres->detail().endsWith(" · used by 1 container"));

    const ContainerRow* database = rowTitled<ContainerRow>(*view, "shop-db-1");
    EXPECT_EQ(database->tags(), QStringList { "shop" });
    EXPECT_EQ(database->startStopButton()->text(), "Stop");
    // The same holds for a running container: it has to be stopped before its box can be ticked.
    EXPECT_FALSE(database->checkbox()->isEnabled());
    EXPECT_EQ(database->checkbox()->toolTip(), "Stop this container before removing it.");
    EXPECT_EQ(rowTitled<ContainerRow>(*view, "old-worker")->detail(), "Exited (0) 3 days ago · node:20");

    // An anonymous volume's name is a long ID, so its row, too, is titled by the first 12
    // characters.
    const VolumeRow* anonymous = rowTitled<VolumeRow>(*view, anonymousVolume.left(12));
    EXPECT_EQ(anonymous->tags(), QStringList { "anonymous" });
    EXPECT_EQ(anonymous->detail(), "no containers");
    const VolumeRow* data = rowTitled<VolumeRow>(*view, "shop_pgdata");
    EXPECT_EQ(data->detail(), "used by 1 container");
    EXPECT_EQ(data->checkbox()->toolTip(), "A container uses this volume. Remove the container first.");
    saveScreenshot(*view, "docker-snapshot");
}

// Follows one selection through checkbox, model and header, to show that ticks made by hand and by
// the button end up in the same set.
TEST_F(DockerViewTest, TicksFollowTheModelAndTheHeaderCountsThem)
{
    open();
    auto* remove = child<TintedButton>(*view, "removeSelectedButton");
    // With nothing ticked the button carries no count and is disabled.
    EXPECT_EQ(remove->text(), "Remove");
    EXPECT_FALSE(remove->isEnabled());
    rowTitled<ImageRow>(*view, "web:latest")->checkbox()->click();
    // The model keeps the full image ID, not the title the row shows, so a selection does not
    // depend on which tag is displayed.
    EXPECT_EQ(model->selectedImageIDs(), QSet<QString> { webImage });
    EXPECT_EQ(remove->text(), "Remove 1 Item");
    child<QPushButton>(*view, "selectUnusedButton")->click();
    // web:latest is already ticked and is one of the three unused images, so the total is 3 and
    // not 1 + 3 = 4.
    EXPECT_EQ(remove->text(), "Remove 3 Items");
    EXPECT_EQ(child<LineLabel>(*view, "selectedBytes")->text(), "1.61 GB");
    EXPECT_TRUE(rowTitled<ImageRow>(*view, "node:20")->checkbox()->isChecked());
}

// Opens the removal sheet with one item of each kind, checks its warnings, changes the selection
// behind it and then leaves it by keyboard.
TEST_F(DockerViewTest, TheSheetWarnsAboutVolumesAndNeitherReturnNorEscapeRemoves)
{
    open();
    // Ticked as volume, image, container, which is not the order the sheet lists them in below.
    rowTitled<VolumeRow>(*view, "scratch-data")->checkbox()->click();
    rowTitled<ImageRow>(*view, "web:latest")->checkbox()->click();
    rowTitled<ContainerRow>(*view, "old-worker")->checkbox()->click();
    child<QPushButton>(*view, "removeSelectedButton")->click();
    ConfirmDockerRemoveSheet* sheet = view->removalSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(child<LineLabel>(*sheet, "sheetTitle")->text(), "Remove 3 Docker items?");
    EXPECT_TRUE(child<QWidget>(*sheet, "volumeWarning")->isVisible());
    EXPECT_EQ(child<QLabel>(*sheet, "volumeWarningText")->text(),
        "1 volume will be deleted with all data inside, such as databases. This cannot be undone.");
    // The sheet lists containers, then images, then volumes, whatever the order of ticking. The
    // removal runs its commands in the same order, since an image or volume that a container uses
    // cannot go before that container.
    EXPECT_EQ(sheet->entryNames(), (QStringList { "old-worker", "web:latest", "scratch-data" }));
    EXPECT_EQ(sheet->confirmButton()->text(), "Delete Data Permanently");
    EXPECT_EQ(child<QLabel>(*sheet, "sheetExplanation")->text(),
        "This is permanent: nothing goes to the Trash. Images can be pulled or built again.");
    saveScreenshot(*sheet, "docker-removal-sheet");
    // Without an image, the sheet says nothing of what only images can do.
    rowTitled<ImageRow>(*view, "web:latest")->checkbox()->click();
    // The sheet is still open here: its text follows the model's selection instead of being fixed
    // when it was opened.
    EXPECT_EQ(
        child<QLabel>(*sheet, "sheetExplanation")->text(), "This is permanent: nothing goes to the Trash.");
    // Ticks the image again, so that three items are selected when the sheet is cancelled and
    // counted afterwards.
    rowTitled<ImageRow>(*view, "web:latest")->checkbox()->click();

    // Return presses Cancel, the default button, even with the focus on the confirm button.
    sheet->confirmButton()->setFocus();
    QTest::keyClick(sheet->confirmButton(), Qt::Key_Return);
    EXPECT_TRUE(docker.changes().isEmpty());
    EXPECT_FALSE(model->isRemoving());
    // The sheet does not go at once, so the test waits for it; the list of changes is then read a
    // second time, to catch a removal that began only as the sheet closed.
    ASSERT_TRUE(settle([this] { return !view->removalSheet(); }));
    EXPECT_EQ(model->selectedCount(), 3) << "cancelling keeps the selection";
    EXPECT_TRUE(docker.changes().isEmpty());
}

// Keeps the alert open across a reload to show that its amount comes from the latest load, then
// dismisses it with Return.
TEST_F(DockerViewTest, TheCacheAlertSaysWhatItWouldClearNowAndCancelClearsNothing)
{
    open();
    child<QPushButton>(*view, "clearBuildCacheButton")->click();
    QMessageBox* alert = view->pruneAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->informativeText().startsWith("Removes 2.2 GB of cached build layers"));
    // With the engine stopped, the reload finds no cache, so the open alert must fall from 2.2 GB
    // to 0 bytes.
    docker.set("FAKE_DOCKER_ENGINE", "stopped");
    ASSERT_TRUE(finishes(model->requestLoad()));
    EXPECT_TRUE(alert->informativeText().startsWith("Removes 0 bytes of cached build layers"));
    // The key goes to the alert itself, where a dialog passes Return on to its default button.
    QTest::keyClick(alert, Qt::Key_Return);
    ASSERT_TRUE(settle([this] { return !view->pruneAlert(); }));
    EXPECT_TRUE(docker.changes().isEmpty()) << "Return picks Cancel";
}

// One image, one volume and a build cache of 23 MB of its own beside 41 MB it shares with other records.
class DockerSharedCacheTest : public DockerViewTest {
protected:
    // Runs before the test body, and so before open() sets up the client: the first load already
    // reads this report. The second file is what the fake answers when the cache is cleared.
    DockerSharedCacheTest()
    {
        docker.set("FAKE_DOCKER_REPORT", "system-df-v-shared-cache.json");
        docker.set("FAKE_DOCKER_PRUNE", "prune-shared-cache.txt");
    }
};

// Like docker's own summary, neither counts the shared entries, which a clear leaves behind.
TEST_F(DockerSharedCacheTest, TheHeaderCountsTheBuildCacheAsItsCardDoesBeforeAndAfterClearing)
{
    // Both places must read 23 MB, the cache's own part, and not 23 + 41 = 64 MB with the shared
    // part.
    open();
    EXPECT_EQ(labelIn(*view, "buildCacheCell"), "23 MB");
    EXPECT_EQ(child<LineLabel>(*view, "buildCacheBytes")->text(), "23 MB");

    // Clears through the model directly, without the alert, then waits until neither the clear nor
    // a reload is under way, because the texts below come from the report read after clearing.
    ASSERT_TRUE(finishes(model->pruneBuildCache()));
    ASSERT_TRUE(settle([this] { return !model->isLoading() && !model->isPruning(); }));
    EXPECT_EQ(toast(), "Cleared the build cache, freed 23 MB.");
    // Two layers were listed before the clear. The shared one remains as a layer, but its 41 MB
    // are not counted, hence "0 bytes" beside "1 cached layer".
    EXPECT_TRUE(child<LineLabel>(*view, "buildCacheDetail")->text().startsWith("1 cached layer, last used"))
        << "the shared entry stays";
    EXPECT_EQ(labelIn(*view, "buildCacheCell"), "0 bytes");
    EXPECT_EQ(child<LineLabel>(*view, "buildCacheBytes")->text(), "0 bytes");
}

// The report has one image and one volume but two cache layers, so singular and plural forms are
// checked on the same page.
TEST_F(DockerSharedCacheTest, OneOfAKindIsCountedInTheSingular)
{
    open();
    EXPECT_EQ(labelIn(*view, "imagesCell", "metricLabel"), "1 image");
    EXPECT_EQ(labelIn(*view, "volumesCell", "metricLabel"), "1 volume");
    EXPECT_TRUE(child<LineLabel>(*view, "buildCacheDetail")->text().startsWith("2 cached layers, "));
    EXPECT_EQ(child<QPushButton>(*view, "selectUnusedButton")->text(), "Select 1 Unused Image");
}

// One way for a load to fail and the notice it must lead to. The name also becomes part of the
// test's name, where googletest takes only letters, digits and underscores, and of the
// screenshot's name.
struct NoticeCase {
    const char* name;
    const char* variable;
    const char* value;
    const char* notice;
    const char* text; // a part of what the notice says
};

// Adds WithParamInterface rather than TestWithParam, because the fixture already derives from
// testing::Test and TestWithParam would bring in a second copy of it.
class DockerNotices : public DockerViewTest, public testing::WithParamInterface<NoticeCase> { };

TEST_P(DockerNotices, ShowInPlaceOfTheContents)
{
    docker.set(GetParam().variable, GetParam().value);
    // Only the hung report waits for its limit: an answer on a busy machine must never meet one.
    if (qstrcmp(GetParam().variable, "FAKE_DOCKER_HANG") == 0) reportTimeout = 1;
    // Follows the settings above because the model takes its time limit when it is created. The
    // wait inside needs hasLoaded() to turn true after a failed load as well.
    open();
    auto* notice = child<QWidget>(*view, GetParam().notice);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    // A notice may spread its words over several labels, so their texts are joined, with nothing
    // between them, before the search.
    QString shown;
    for (const QLabel* label : notice->findChildren<QLabel*>())
        shown += label->text();
    EXPECT_TRUE(shown.contains(QString::fromUtf8(GetParam().text))) << shown.toStdString();
    // A notice replaces the contents: no rows and no cache card may stay beside it.
    EXPECT_TRUE(view->rows().isEmpty());
    EXPECT_FALSE(child<QWidget>(*view, "buildCacheCard")->isVisible());
    saveScreenshot(*view, QStringLiteral("docker-") + GetParam().name);
}

// "stopped" and "refused" tell an absent engine from one that denies access. The hang value names
// the command that never answers, and the "1 seconds" expected there is the shortened
// reportTimeout. For a stopped engine only the end of the sentence is compared, since its
// beginning depends on what is installed; StoppedEngine compares it whole.
INSTANTIATE_TEST_SUITE_P(Docker, DockerNotices,
    testing::Values(NoticeCase { "notRunning", "FAKE_DOCKER_ENGINE", "stopped", "notRunningCard",
                        "so its images and containers cannot be listed." },
        NoticeCase { "notPermitted", "FAKE_DOCKER_ENGINE", "refused", "notPermittedNotice",
            "Docker is running, but your account may not use it. Add it to the docker group and sign in "
            "again." },
        NoticeCase { "hang", "FAKE_DOCKER_HANG", "system df -v", "loadErrorNotice",
            "did not finish within 1 seconds" },
        NoticeCase { "damagedReport", "FAKE_DOCKER_REPORT", "system-df-v-damaged.txt", "loadErrorNotice",
            "Docker's report could not be read" }),
    [](const auto& info) { return std::string(info.param.name); });

// What is installed on a machine whose engine is stopped, and the full text and button the page
// must then show.
struct StoppedCase {
    const char* name;
    bool desktopInstalled;
    QStringList systemFiles; // what the system's root holds: systemd's run folder, a unit, an init script
    const char* text;
    bool startButton;
};

// Runs with the engine stopped throughout; the cases differ in the installed Desktop and in the
// files under the fake's system root.
class StoppedEngine : public DockerViewTest, public testing::WithParamInterface<StoppedCase> { };

// Only Desktop can be started from the page; a system's own engine is started by the service manager.
TEST_P(StoppedEngine, OffersAStartOnlyWhereThePageCanStartIt)
{
    // The model's lookup reads this member through the fixture, so it must be set before open().
    if (GetParam().desktopInstalled) desktop = "/opt/docker-desktop/bin/docker-desktop";
    const QDir root(docker.systemRoot());
    for (const QString& file : GetParam().systemFiles) {
        // path() drops what follows the last slash. "run/systemd/system/" thus creates that whole
        // folder and the loop moves on, while "etc/init.d/docker" creates etc/init.d and then the
        // file docker in it.
        ASSERT_TRUE(root.mkpath(QFileInfo(root.filePath(file)).path()));
        if (file.endsWith(u'/')) continue;
        QFile made(root.filePath(file));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        // An init script is a program, so it gets the owner's execute bit; the unit file gets it
        // too.
        ASSERT_TRUE(made.setPermissions(made.permissions() | QFileDevice::ExeOwner));
    }
    docker.set("FAKE_DOCKER_ENGINE", "stopped");
    open();
    EXPECT_EQ(child<QLabel>(*view, "notRunningText")->text(), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(child<QWidget>(*view, "startDockerDesktopButton")->isVisible(), GetParam().startButton);
    saveScreenshot(*view, QStringLiteral("docker-stopped-") + GetParam().name);
}

// The systemctl advice needs both the unit and run/systemd/system, the folder that exists while
// systemd is running: with the unit alone, the text ends at "cannot be listed." An init script
// alone leads to the `service` command instead. On macOS just the Desktop case is built.
INSTANTIATE_TEST_SUITE_P(Docker, StoppedEngine,
    testing::Values(
        StoppedCase { "desktop", true, {},
            "Docker Desktop is not running, so its images and containers cannot be listed.", true }
#ifndef Q_OS_MACOS
        ,
        StoppedCase { "systemEngineUnderSystemd", false,
            { QStringLiteral("run/systemd/system/"), QStringLiteral("lib/systemd/system/docker.service") },
            "Docker's client was found, but no engine answers at unix:///var/run/docker.sock, so its images "
            "and containers cannot be listed. Start it with \"sudo systemctl start docker\".",
            false },
        // A container or a machine whose engine was never installed: no advice that would fail here.
        StoppedCase { "clientWithoutAnEngine", false, {},
            "Docker's client was found, but no engine answers at unix:///var/run/docker.sock, so its images "
            "and containers cannot be listed.",
            false },
        StoppedCase { "unitWithoutSystemdRunning", false,
            { QStringLiteral("lib/systemd/system/docker.service") },
            "Docker's client was found, but no engine answers at unix:///var/run/docker.sock, so its images "
            "and containers cannot be listed.",
            false },
        StoppedCase { "sysvInitScript", false, { QStringLiteral("etc/init.d/docker") },
            "Docker's client was found, but no engine answers at unix:///var/run/docker.sock, so its images "
            "and containers cannot be listed. Start it with \"sudo service docker start\".",
            false }
#endif
        ),
    [](const auto& info) { return std::string(info.param.name); });

// Builds model and view by hand, because open() would go through makeModel() and give the model
// the fake client.
TEST_F(DockerViewTest, WithoutAClientThePageSaysDockerIsNotInstalled)
{
    DockerModelOptions options;
    // An explicitly empty list leaves no place to find a client in.
    options.service.candidates = QStringList {};
    model = std::make_unique<DockerModel>(&toasts, QStringList {}, options);
    view = std::make_unique<DockerView>(*model, overview);
    view->resize(900, 500);
    view->show();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isLoading(); }));
    auto* notice = child<QWidget>(*view, "notInstalledNotice");
    EXPECT_TRUE(notice->isVisible());
    // The expected text comes from the same function, so this holds on whichever system runs the
    // test; the wording itself is checked in DockerPlatformTextsTest.
    EXPECT_EQ(notice->findChild<QLabel*>()->text(), DockerPlatformTexts::notInstalled());
    EXPECT_FALSE(child<QWidget>(*view, "notRunningCard")->isVisible());
    EXPECT_EQ(child<TintedButton>(*view, "removeSelectedButton")->text(), "Remove");
    EXPECT_TRUE(docker.invocations().isEmpty());
    saveScreenshot(*view, "docker-notInstalled");
}

// Passes the platform in, so both wordings are checked on either system.
TEST(DockerPlatformTextsTest, WithoutDockerThePageSaysHowThisSystemInstallsIt)
{
    using vellumtide::PlatformWords::Platform;
    EXPECT_EQ(DockerPlatformTexts::notInstalled(Platform::macOS),
        "Docker is not installed. Install Docker Desktop, OrbStack or Colima to manage containers here.");
    EXPECT_EQ(DockerPlatformTexts::notInstalled(Platform::freedesktop),
        "Docker is not installed. Install it with \"sudo apt install docker.io\" to manage containers here.");
}

// The whole application over the fake client, the page opened from the sidebar.
class DockerEndToEndTest : public ShellFixture {
protected:
    // Finishes a scan first, then builds the window and picks the Docker entry in the sidebar. The
    // cast gives null if another page came up, which stops here. It waits for a snapshot and not
    // just for the end of a load, since the tests go on to use the listed items.
    void open(const QStringList& arguments = {})
    {
        DockerModelOptions options;
        options.service = docker.setup();
        options.opener = std::make_shared<RecordingOpener>();
        models = std::make_unique<AppModels>(
            AppModels::Options { .arguments = QStringList { "Mossgate_Clean" } + arguments,
                .scanDependencies = scanDependencies(),
                .agentIndexLoader = AgentsModel::standardIndexLoader(),
                .docker = options });
        models->session().startScan(folder("Code"));
        finishScan({});
        split = std::make_unique<MainSplitView>(*models, [] {});
        split->resize(1200, 900);
        split->show();
        SidebarModel& sidebar = *split->sidebar()->model();
        split->sidebar()->list()->setCurrentIndex(sidebar.indexOf(SidebarSelection(Kind::docker)));
        page = qobject_cast<DockerView*>(split->detailPage());
        ASSERT_TRUE(page);
        ASSERT_TRUE(settle(
            [this] { return models->docker().snapshot().has_value() && !models->docker().isLoading(); }));
    }
    template <typename Row> void tick(const QString& title)
    {
        rowTitled<Row>(*page, title)->checkbox()->click();
    }
    // Finds an open alert by its object name anywhere below the window. Null means it is not open,
    // which lets a test wait for it to appear.
    QMessageBox* alert(const char* name) const
    {
        return split->window()->findChild<QMessageBox*>(QLatin1String(name));
    }

    // Declared before the split view so that the view is destroyed first. The page pointer below
    // is not owned here: it belongs with the split view's current detail page.
    vellumtide::test::FakeDocker docker;
    std::unique_ptr<MainSplitView> split;
    DockerView* page = nullptr;
};

// Removes one item of each kind and lets the volume fail, so that a partial success is reported in
// both the toast and the alert.
TEST_F(DockerEndToEndTest, RemovingTheTickedItemsRunsExactlyWhatWasConfirmed)
{
    docker.set("FAKE_DOCKER_PLATFORM", desktopPlatform);
    open();
    EXPECT_TRUE(child<QWidget>(*page, "buildCacheCard")->isVisible());
    EXPECT_EQ(page->rows().size(), 9);
    // Set once the page has loaded, so it affects only the removal: the entry pairs an item's name
    // with the error docker gives for it.
    docker.set("FAKE_DOCKER_REFUSE",
        R"({"scratch-data":"Error response from daemon: remove scratch-data: volume is in use - [0c5b]"})");
    tick<ImageRow>("web:latest");
    tick<ContainerRow>("old-worker");
    tick<VolumeRow>("scratch-data");
    child<QPushButton>(*page, "removeSelectedButton")->click();
    ASSERT_TRUE(page->removalSheet());
    page->removalSheet()->confirmButton()->click();
    ASSERT_TRUE(settle([this] { return alert("dockerFailuresAlert") != nullptr; }));

    // The container goes by ID, the image by both its tags and the volume by name. The "--" ends
    // the options, so a name that starts with a dash is not read as one. The refused command is
    // listed too, because this records what was run and not what succeeded.
    EXPECT_EQ(docker.changes(),
        (QList<QStringList> { { "rm", "--", oldWorkerID }, { "rmi", "--", "web:1.4", "web:latest" },
            { "volume", "rm", "--", "scratch-data" } }));
    // Counts what really went: the refused volume is missing from the list, and 523.4 MB is the
    // size of web:latest.
    EXPECT_EQ(models->toasts().current()->message,
        "Removed " + listed({ "1 container", "1 image" }) + ", freed 523.4 MB. "
            + DockerPlatformTexts::spaceGivenBack());
    QMessageBox* failures = alert("dockerFailuresAlert");
    EXPECT_EQ(failures->informativeText(),
        "scratch-data: Error response from daemon: remove scratch-data: volume is in use - [0c5b]");
    // Nine rows less the container and the image; the refused volume stays. There is no wait here,
    // so the reload has to end before the alert opens.
    EXPECT_EQ(page->rows().size(), 7) << "reloaded without what went";
    saveScreenshot(*split, "docker-after-removal");
    saveScreenshot(*failures, "docker-failures-alert");
    failures->buttons().constFirst()->click();
    ASSERT_TRUE(settle([this] { return models->docker().failures().isEmpty(); }));
}

// The mere opening of the alert must run nothing; its clear button then runs one command.
TEST_F(DockerEndToEndTest, ClearingTheCacheRunsOnlyTheBuilderPruneAfterItsAlert)
{
    open();
    child<QPushButton>(*page, "clearBuildCacheButton")->click();
    QMessageBox* confirm = alert("clearBuildCacheAlert");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Clear the build cache?");
    EXPECT_TRUE(confirm->informativeText().startsWith("Removes 2.2 GB of cached build layers"));
    EXPECT_TRUE(docker.changes().isEmpty());
    child<QPushButton>(*confirm, "clearButton")->click();
    ASSERT_TRUE(settle([this] { return models->toasts().current().has_value(); }));
    EXPECT_EQ(models->toasts().current()->message, "Cleared the build cache, freed 2.2 GB.");
    // `-f` skips docker's own question, which could not be answered here and which the alert has
    // already asked.
    EXPECT_EQ(docker.changes(), (QList<QStringList> { { "builder", "prune", "-f" } }));
}

// Goes through both confirmations with the dry-run argument set; the toasts tell what would have
// happened.
TEST_F(DockerEndToEndTest, ADryRunRunsNoDockerCommand)
{
    open({ "--docker-dry-run" });
    tick<VolumeRow>("scratch-data");
    child<QPushButton>(*page, "removeSelectedButton")->click();
    page->removalSheet()->confirmButton()->click();
    ASSERT_TRUE(settle([this] { return models->toasts().current().has_value(); }));
    EXPECT_EQ(models->toasts().current()->message, "Dry run: would remove 1 volume and free 2.4 GB.");
    child<QPushButton>(*page, "clearBuildCacheButton")->click();
    child<QPushButton>(*alert("clearBuildCacheAlert"), "clearButton")->click();
    // The toast of the removal may still be showing, so waiting for just any toast would end at
    // once; the wait looks for the new text.
    ASSERT_TRUE(settle([this] { return models->toasts().current()->message.contains("build cache"); }));
    EXPECT_EQ(models->toasts().current()->message, "Dry run: would clear 2.2 GB of build cache.");
    // The page still reads its snapshot through the fake client, so the check covers the commands
    // that change something, not all invocations.
    EXPECT_TRUE(docker.changes().isEmpty());
}

} // namespace
