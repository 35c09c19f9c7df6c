/*
 * Drives the main split view over the fixture's models and a scan whose events the test supplies,
 * checking which page, alert, sheet, notice or toast appears for each state. The shared fixture
 * starts the scan before it builds the view, and can leave it running for tests that feed their
 * own events or look at the unfinished state. Toasts expire through a callback that the countdown
 * leaves in the fixture for the test to call. The start-up tests swap in models whose agents index
 * builds are held, so the test decides in which order the index and the scan end before Organize
 * loads.
 */
#include "shell/MainSplitView.h"

#include "agents/AgentsModel.h"
#include "app/agents/HeldIndexBuilds.h"
#include "app/shell/ShellFixture.h"
#include "apps/AppsModel.h"
#include "docker/DockerModel.h"
#include "organize/OrganizeModel.h"
#include "scan/FileIdentity.h"
#include "services/ToastCenter.h"
#include "shell/SidebarModel.h"
#include "shell/SidebarView.h"
#include "support/HoldingProcess.h"
#include "support/WidgetTesting.h"
#include "widgets/HouseStyle.h"
#include "widgets/LineLabel.h"
#include "widgets/NoticeBar.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace mossgate;
using namespace mossgate::test;
using Kind = SidebarSelection::Kind;

namespace {

// Stands in for the toast timer; the test ends the running countdown by hand.
class HandCountdown final : public ToastView::Countdown {
public:
    // The slot belongs to the fixture and has to outlive the view, which owns this countdown.
    explicit HandCountdown(std::function<void()>* pending)
        : m_pending(pending)
    {
    }
    // The duration is ignored, so nothing expires until the test calls the stored callback. A
    // second start overwrites the first callback; a test that needs the older one copies it
    // beforehand.
    void start(std::chrono::milliseconds, std::function<void()> finished) override
    {
        *m_pending = std::move(finished);
    }
    // An empty slot means that no countdown is running, which is why tests assert the slot before
    // they call it.
    void cancel() override { *m_pending = nullptr; }

private:
    std::function<void()>* m_pending;
};

// The view is built by open() and not during set-up, so it is null until then. That leaves a
// derived fixture room to replace the models first, as StartUpLoading does in its constructor.
class MainSplitViewTest : public ShellFixture {
protected:
    // Shows the split view over a scanned folder, as the root view does once the folder is set.
    void open(bool completeScan = true)
    {
        root = folder(QStringLiteral("Code"));
        models->session().startScan(root);
        // Without this step the session goes on scanning until the test calls finishScan itself,
        // with events of its own choosing.
        if (completeScan) finishScan(ProjectsFixture(root).events());
        view = std::make_unique<MainSplitView>(
            *models, [] {}, nullptr, std::make_unique<HandCountdown>(&toastExpiry));
        view->resize(1200, 760);
        // The window must really be shown: a child of a hidden window reports isVisible() as
        // false, and shown() would then find nothing.
        view->show();
    }
    QString pageName() const { return view->detailPage()->objectName(); }
    // Call this while the placeholder is the current page; the label is looked up there and used
    // without a null check.
    QString emptyText() const
    {
        return view->detailPage()->findChild<LineLabel*>(QStringLiteral("emptyDetailText"))->text();
    }
    // Gives null both for a child that does not exist and for one that is hidden, so a test can
    // expect "not shown" without knowing whether the view deletes or hides it.
    template <typename T> T* shown(const char* name) const
    {
        T* found = view->findChild<T*>(QLatin1String(name));
        return found && found->isVisible() ? found : nullptr;
    }

    // Scans a project of that name whose ticked node_modules and build are gone, and trashes them: the alert
    // that says so.
    QMessageBox* alertOfMissingItemsIn(const QString& name)
    {
        open(false);
        const vellumtide::Project project = makeProject(root + u'/' + name);
        const vellumtide::CleanableItem modules = makeItem(project, QStringLiteral("node_modules"));
        const vellumtide::CleanableItem build = makeItem(project, QStringLiteral("build"));
        // Neither folder was written to disk, so both moves fail. The items arrive already ticked,
        // unlike the caution items further down, which a test has to toggle.
        finishScan({ vellumtide::ScanEvents::ProjectDiscovered { project },
            vellumtide::ScanEvents::ItemsClassified { project.id, { modules, build } } });
        EXPECT_EQ(models->session().selectedItems(TrashScope::everything()).size(), 2);
        models->session().trash(TrashScope::everything());
        // The alert comes up some time after trash() returns, hence the wait. This is an EXPECT
        // because gtest's ASSERT macros need a function returning void; after a timeout the result
        // is null, which callers assert against.
        EXPECT_TRUE(settle([this] { return shown<QMessageBox>("trashFailedAlert") != nullptr; }));
        return shown<QMessageBox>("trashFailedAlert");
    }

    QString root;
    std::function<void()> toastExpiry;
    // Declared after toastExpiry so that it is destroyed first: the countdown inside the view
    // points at that slot. The models belong to the base fixture and so outlive the view too.
    std::unique_ptr<MainSplitView> view;
};

// The page's object name doubles as the suffix of the test's name, so it must be unique among the
// routes and hold nothing but letters, digits and underscores.
struct Route {
    Kind kind;
    const char* page;
};

class DetailRouting : public MainSplitViewTest, public testing::WithParamInterface<Route> { };

// Selects through the list, as a user would, and so covers the whole path from the row to the
// session's selection and on to the page.
TEST_P(DetailRouting, EachSidebarEntryShowsItsPage)
{
    open();
    SidebarModel& sidebar = *view->sidebar()->model();
    const QModelIndex row = sidebar.indexOf(SidebarSelection(GetParam().kind));
    ASSERT_TRUE(row.isValid());
    view->sidebar()->list()->setCurrentIndex(row);
    EXPECT_EQ(models->session().selection(), SidebarSelection(GetParam().kind));
    EXPECT_EQ(pageName(), QLatin1String(GetParam().page));
}

// Project rows and the empty selection have tests of their own below. A new kind of entry needs a
// route here, since nothing fails when one is left out.
INSTANTIATE_TEST_SUITE_P(Pages, DetailRouting,
    testing::Values(Route { Kind::overview, "OverviewView" },
        Route { Kind::globalCaches, "GlobalCachesView" }, Route { Kind::simulators, "SimulatorsView" },
        Route { Kind::docker, "DockerView" }, Route { Kind::aiModels, "AIModelsView" },
        Route { Kind::android, "AndroidView" }, Route { Kind::apps, "AppsView" },
        Route { Kind::organize, "OrganizeView" }, Route { Kind::archived, "ArchivedView" }),
    [](const auto& info) { return std::string(info.param.page); });

// A sentence that changes what the user should do stays across the window, whole, after the toast beside
// it has gone, until the user dismisses it; the next one waits its turn.
TEST_F(MainSplitViewTest, ANoticeStaysWholeUntilDismissedAfterItsToastHasGone)
{
    open();
    const QString first = QStringLiteral(
        "app, archived to Stick: Permissions were not kept on this drive. This drive cannot hold hard links, "
        "so "
        "each name of a file that had several got a copy of its own. The archive was made before archives "
        "kept "
        "a record of what they held, so its content could not be proved to be what was archived.");
    models->toasts().post(QStringLiteral("Archived app to Stick. The original is in the Trash."),
        ToastCenter::Toast::Style::info);
    // The bar holds the first notice until its button is clicked, then shows the one about lib,
    // and hides after the second click because none is left.
    models->toasts().postNotice(first);
    models->toasts().postNotice(QStringLiteral("lib, restored to ~/lib: Permissions were not kept."));
    auto* bar = view->findChild<NoticeBar*>(QStringLiteral("notice"));
    ASSERT_TRUE(bar);
    ASSERT_TRUE(toastExpiry);
    // Ends the toast's countdown by hand; the notice must not depend on it.
    toastExpiry();
    EXPECT_FALSE(models->toasts().current());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), first) << "whole, never cut";
    saveScreenshot(*view, QStringLiteral("main-window-notice"));

    auto* dismiss = bar->findChild<QPushButton*>(QStringLiteral("dismissNotice"));
    ASSERT_TRUE(dismiss);
    dismiss->click();
    EXPECT_EQ(bar->text(), QStringLiteral("lib, restored to ~/lib: Permissions were not kept."));
    dismiss->click();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(MainSplitViewTest, AProjectRowShowsItsProjectAndAnUnknownProjectThePlaceholder)
{
    open();
    const vellumtide::Project big = models->session().projects().constFirst();
    SidebarModel& sidebar = *view->sidebar()->model();
    view->sidebar()->list()->setCurrentIndex(sidebar.indexOf(SidebarSelection::project(big.id)));
    EXPECT_EQ(pageName(), QStringLiteral("ProjectDetailView"));

    // A fresh random id matches no project and has no sidebar row to click, so the selection is
    // set on the session directly.
    models->session().setSelection(SidebarSelection::project(QUuid::createUuid()));
    EXPECT_EQ(pageName(), QStringLiteral("EmptyDetailView"));
    EXPECT_EQ(emptyText(), QStringLiteral("Select a project"));
}

TEST_F(MainSplitViewTest, ThePlaceholderTellsAnEmptyFolderFromARunningScan)
{
    open(false);
    models->session().setSelection(std::nullopt);
    EXPECT_EQ(pageName(), QStringLiteral("EmptyDetailView"));
    EXPECT_EQ(emptyText(), QStringLiteral("Select a project"));
    EXPECT_TRUE(shown<QWidget>("ScanProgressView"));

    // Ending the scan without events leaves the project list empty. The selection is still unset,
    // so the changed text comes from the end of the scan alone.
    finishScan({});
    EXPECT_EQ(emptyText(), QStringLiteral("No projects found in this folder"));
    EXPECT_FALSE(shown<QWidget>("ScanProgressView"));
}

TEST_F(MainSplitViewTest, ToastsReplaceEachOtherAndExpireOnTheirClock)
{
    open();
    models->toasts().post(QStringLiteral("first"), ToastCenter::Toast::Style::success);
    // Copied before the second post, whose start overwrites the slot. Calling the copy later acts
    // as a timer of the first toast that fires too late.
    std::function<void()> firstExpiry = toastExpiry;
    models->toasts().post(QStringLiteral("second"), ToastCenter::Toast::Style::info);
    auto* overlay = view->findChild<ToastView*>();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->shownLines(), QStringList { "second" });

    ASSERT_TRUE(firstExpiry);
    firstExpiry();
    EXPECT_EQ(models->toasts().current()->message, QStringLiteral("second"))
        << "an older expiry clears nothing newer";
    ASSERT_TRUE(toastExpiry);
    toastExpiry();
    EXPECT_FALSE(models->toasts().current().has_value());
    EXPECT_TRUE(overlay->shownLines().isEmpty());
}

TEST_F(MainSplitViewTest, AFailedArchiveIsReportedUntilDismissed)
{
    open();
    // The alert opens within this call, so no wait is needed before looking for it.
    models->session().setArchiveErrorMessage(QStringLiteral("The destination is full."));
    auto* alert = shown<QMessageBox>("archiveFailedAlert");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Archive failed"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("The destination is full."));
    alert->buttons().constFirst()->click();
    // Dismissing must clear the message in the session as well as close the box.
    EXPECT_EQ(models->session().archiveErrorMessage(), std::nullopt);
}

TEST_F(MainSplitViewTest, ItemsThatCouldNotBeTrashedAreListedOnePerLine)
{
    auto* alert = alertOfMissingItemsIn(QStringLiteral("app"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Some items could not be trashed"));
    const QStringList lines = alert->informativeText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    // The build folder is expected first although it was classified after node_modules. The reason
    // behind the colon is left open here; the markup test below checks its words.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("app/build: ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("app/node_modules: ")));

    alert->buttons().constFirst()->click();
    EXPECT_TRUE(models->session().trashFailures().isEmpty());
}

// Projects of one name (an api at work and one of the user's own, the ui package of two monorepos): one dev
// server holding both their node_modules gives each its own line, which says which.
TEST_F(MainSplitViewTest, ItemsOfProjectsNamedAlikeAreToldApartInTheAlert)
{
    open(false);
    const vellumtide::Project work = makeProject(root + QStringLiteral("/work/api"));
    const vellumtide::Project own = makeProject(root + QStringLiteral("/own/api"));
    const vellumtide::Project alone = makeProject(root + QStringLiteral("/site"));
    const QString held = home.writeFile("Code/own/api/node_modules/dep/index.js", "held");
    home.writeFile("Code/site/web/node_modules/dep/index.js", "kept");
    const QString working = folder(QStringLiteral("Code/work/api/node_modules/dep"));
    const auto found = [](const vellumtide::Project& project, const QString& name) {
        vellumtide::CleanableItem item = makeItem(project, name, vellumtide::CleanConfidence::caution);
        // The identity is read from the folder on disk, so the files above have to be written
        // before the items are made.
        item.identity = vellumtide::FileIdentity::of(item.url); // as the walk records it
        return item;
    };
    const vellumtide::CleanableItem workModules = found(work, QStringLiteral("node_modules"));
    const vellumtide::CleanableItem ownModules = found(own, QStringLiteral("node_modules"));
    const vellumtide::CleanableItem siteModules = found(alone, QStringLiteral("web/node_modules"));
    finishScan({ vellumtide::ScanEvents::ProjectDiscovered { work },
        vellumtide::ScanEvents::ProjectDiscovered { own },
        vellumtide::ScanEvents::ProjectDiscovered { alone },
        vellumtide::ScanEvents::ItemsClassified { work.id, { workModules } },
        vellumtide::ScanEvents::ItemsClassified { own.id, { ownModules } },
        vellumtide::ScanEvents::ItemsClassified { alone.id, { siteModules } } });
    ScanSession& session = models->session();
    // Caution items do not start out ticked, so each is toggled on before trashing.
    for (const vellumtide::CleanableItem& item : { workModules, ownModules, siteModules })
        session.toggleItem(item);
    // One process holds two projects at once: it works inside the node_modules of work/api and
    // holds a file open inside that of own/api.
    const vellumtide::test::HoldingProcess server(QStringLiteral("vite"), working, held);
    const vellumtide::test::HoldingProcess other(
        QStringLiteral("vite"), home.filePath("Code/site/web/node_modules/dep"));
    // A process that had already ended would hold nothing, and the folders could then be moved.
    ASSERT_TRUE(server.isRunning() && other.isRunning());

    session.trash(TrashScope::everything());
    ASSERT_TRUE(settle([this] { return shown<QMessageBox>("trashFailedAlert") != nullptr; }));
    const QString words = QStringLiteral(": Not moved: in use by vite (process %1)");
    QStringList lines = shown<QMessageBox>("trashFailedAlert")->informativeText().split(QLatin1Char('\n'));
    // Sorted so that the comparison does not rest on the order in which the failures are listed.
    lines.sort();
    // The two projects named api gain their parent folder, while site is unique and keeps its bare
    // name before the item's path web/node_modules. If the server's process were 412, both api
    // lines would end in "(process 412)" and the site line would carry the other process's number.
    EXPECT_EQ(lines,
        (QStringList { "own/api/node_modules" + words.arg(server.pid()),
            "site/web/node_modules" + words.arg(other.pid()),
            "work/api/node_modules" + words.arg(server.pid()) }));
}

// A folder's name is the user's, never markup: a project named with what reads as a tag is named as it is,
// and each item keeps its line, in the house's style as the window shows it.
TEST_F(MainSplitViewTest, AnAlertShowsANameThatReadsAsMarkupAsItIs)
{
    // Installed before the helper builds the view and its alert, so that both are made under the
    // house's style.
    HouseStyle::install();
    const QMessageBox* alert = alertOfMissingItemsIn(QStringLiteral("web<b>01"));
    ASSERT_NE(alert, nullptr);
    // This is the name Qt itself gives the label behind informativeText(). The label is checked
    // because the property returns the same string however it is drawn. Read as rich text, the tag
    // would vanish and the line break would become a space, joining the two items.
    const auto* label = alert->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "web<b>01/build: No longer exists\nweb<b>01/node_modules: No longer exists");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(MainSplitViewTest, TheArchiveSheetStaysUntilTheRunEnds)
{
    open();
    const vellumtide::Project big = models->session().projects().constFirst();
    models->session().trackArchive(big, archives.stream(big.url, QStringLiteral("/Volumes/Backup")),
        vellumtide::ArchiveLocations::Folder { QStringLiteral("/Volumes/Backup/big") });
    auto* sheet = shown<QDialog>("archiveSheet");
    ASSERT_TRUE(sheet);
    // Escape closes a QDialog by default, so the sheet has to refuse it while the archive is
    // running.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());

    models->session().cancelArchive();
    EXPECT_FALSE(shown<QDialog>("archiveSheet"));
}

// Holds back the agents index builds, so that a test can end the index and the scan in either
// order and see when Organize loads.
class StartUpLoading : public MainSplitViewTest {
protected:
    StartUpLoading()
    {
        // Replaced before open() builds the view and before the connection below, so both use the
        // models with the held loader.
        models = makeModels(indexBuilds.loader());
        // What Organize is refreshed with, taken at the moment of its refresh.
        QObject::connect(&models->organize(), &OrganizeModel::changed, &models->organize(), [this] {
            refreshedWhileScanning = models->session().isScanning();
            refreshedWhileIndexing = models->agents().isLoading();
            refreshedProjects = models->organize().inputs().projectPaths;
        });
    }
    // Lets go of any build a test left held, before the members here and then the base fixture's
    // models are destroyed.
    ~StartUpLoading() override { indexBuilds.releaseAll(); }

    HeldIndexBuilds indexBuilds;
    // Unset until Organize first reports a change, so comparing with false also fails when no
    // refresh happened. Each later change overwrites the values.
    std::optional<bool> refreshedWhileScanning;
    std::optional<bool> refreshedWhileIndexing;
    QStringList refreshedProjects;
};

TEST_F(StartUpLoading, OrganizeIsRefreshedOnlyAfterTheAgentsIndexAndTheScanHaveEnded)
{
    open(false);
    EXPECT_TRUE(models->agents().isLoading());
    EXPECT_TRUE(settle([this] { return models->apps().hasLoaded() && models->docker().hasLoaded(); }))
        << "the feature loads run meanwhile";
    EXPECT_FALSE(models->organize().hasLoaded());

    indexBuilds.release(0);
    ASSERT_TRUE(settle([this] { return !models->agents().isLoading(); }));
    // Lets queued work run first; otherwise the next check could pass merely because a load
    // started too early had not finished yet.
    drainWork();
    EXPECT_FALSE(models->organize().hasLoaded()) << "the scan still runs";

    const ProjectsFixture projects(root);
    finishScan(projects.events());
    ASSERT_TRUE(settle([this] { return models->organize().hasLoaded(); }));
    EXPECT_EQ(refreshedWhileScanning, false);
    EXPECT_EQ(refreshedWhileIndexing, false);
    EXPECT_EQ(refreshedProjects, (QStringList { projects.big.url, projects.old.url }))
        << "nested projects left out";
}

TEST_F(StartUpLoading, ARescanDuringTheStartUpDelaysOrganizeUntilTheNewestIndexIsStored)
{
    open();
    // Waiting for each build to start fixes the numbering: 0 is the start-up build and 1 the
    // reload's, which the releases below rely on.
    ASSERT_TRUE(settle([this] { return indexBuilds.started() == 1; }));
    models->agents().reload(); // as the sidebar's Rescan does
    ASSERT_TRUE(settle([this] { return indexBuilds.started() == 2; }));
    // Returns once the models have dealt with the first build, so the check that follows sees its
    // effect and not a moment before it.
    ASSERT_TRUE(indexBuilds.releaseAndAwait(0, models->agents()));
    drainWork();
    EXPECT_FALSE(models->organize().hasLoaded()) << "the first index was superseded";
    indexBuilds.release(1);
    ASSERT_TRUE(settle([this] { return models->organize().hasLoaded(); }));
    EXPECT_EQ(refreshedWhileIndexing, false);
}

TEST_F(StartUpLoading, ComingOnScreenAgainLoadsAgain)
{
    open();
    indexBuilds.release(0);
    ASSERT_TRUE(settle([this] { return models->organize().hasLoaded(); }));
    // Read after the start-up load has settled, so the difference of exactly one comes from
    // showing the view again.
    const qint64 reloads = models->agents().generation();
    view->hide();
    view->show();
    EXPECT_EQ(models->agents().generation(), reloads + 1);
}

} // namespace
