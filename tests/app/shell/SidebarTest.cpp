/*
 * Drives the sidebar over scripted scans and checks its header, rows, filter chip, menus and
 * footer. Events go from the fake engine to the session, from there to the sidebar's model, and
 * the tests read them back from the model's roles or the view's widgets. The order matters: open()
 * starts a scan and shows the view, finishScan() or the engine feeds that scan, and flush() brings
 * the model up to date before its rows are read. Page rows are checked apart, in a parameterized
 * test that loads each feature by hand.
 */
#include "shell/SidebarView.h"

#include "agents/AgentsModel.h"
#include "app/shell/ShellFixture.h"
#include "archive/ArchivesModel.h"
#include "organize/OrganizeModel.h"
#include "shell/ProjectRow.h"
#include "shell/SidebarModel.h"
#include "shell/SystemRow.h"
#include "widgets/LineLabel.h"

#include "aimodels/AIModelsModel.h"
#include "android/AndroidModel.h"
#include "apps/AppsModel.h"
#include "base/ByteCountFormatter.h"
#include "docker/DockerModel.h"
#include "git/GitStatusReader.h"
#include "overview/OverviewModel.h"
#include "simulators/SimulatorsModel.h"
#include "support/GitRepoBuilder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeView>

using namespace mossgate;
using namespace mossgate::test;
using Kind = SidebarSelection::Kind;

namespace {

// The entries of a project's menu after its "Open in …" ones, separators left out.
QStringList entriesBeyondOpening(const QMenu& menu)
{
    // Leaving the opening entries out keeps the expected lists the same whatever the menu offers
    // to open a project in.
    QStringList titles;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator() && !action->text().startsWith(QStringLiteral("Open in ")))
            titles << action->text();
    return titles;
}

class SidebarTest : public ShellFixture {
protected:
    // Leaves the scan running, as the fake engine sends nothing until a test tells it to. Each
    // test calls this, or openScanned(), before it uses any helper below.
    void open()
    {
        root = folder(QStringLiteral("Code"));
        models->session().startScan(root);
        sidebar = std::make_unique<SidebarView>(*models, [this] { ++picks; });
        sidebar->resize(340, 900);
        // The sidebar must be on screen, since isVisible() is false for every child of a hidden
        // parent.
        sidebar->show();
    }
    // Opens the sidebar over a finished scan of the three fixture projects.
    ProjectsFixture openScanned()
    {
        open();
        ProjectsFixture projects(root);
        finishScan(projects.events());
        model().flush();
        return projects;
    }
    SidebarModel& model() const { return *sidebar->model(); }
    QModelIndex rowOf(Kind kind) const { return model().indexOf(SidebarSelection(kind)); }
    QModelIndex rowOf(const vellumtide::Project& project) const
    {
        return model().indexOf(SidebarSelection::project(project.id));
    }
    // Gives null when no descendant has both this type and this object name.
    template <typename T> T* child(const char* name) const
    {
        return sidebar->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* label) const { return child<LineLabel>(label)->text(); }
    QAbstractButton* chip() const { return child<QAbstractButton>("unsyncedFilterChip"); }
    // Opens the menu the way a right click does, by sending the list's own signal with the centre
    // of the project's row. The caller closes the menu before asking for another.
    QMenu* contextMenuOf(const vellumtide::Project& project)
    {
        QTreeView* list = sidebar->list();
        // A row that is out of view or under a collapsed parent has no valid rectangle; scrolling
        // to it first gives the signal a real position.
        list->scrollTo(rowOf(project));
        Q_EMIT list->customContextMenuRequested(list->visualRect(rowOf(project)).center());
        // An open menu is a top-level window, so it is found among those by its name. The first
        // visible match wins, which is why one left open could be taken for the next.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(widget);
                menu && menu->isVisible() && menu->objectName() == QStringLiteral("projectMenu"))
                return menu;
        return nullptr;
    }

    QString root;
    int picks = 0;
    // Destroyed before the fixture's models, which it refers to.
    std::unique_ptr<SidebarView> sidebar;
};

TEST_F(SidebarTest, TheHeaderNamesTheFolderAndTotalsWhatCanBeReclaimed)
{
    open();
    EXPECT_EQ(text("folderName"), QStringLiteral("Code"));
    EXPECT_EQ(text("folderPath"), root);
    EXPECT_FALSE(child<QAbstractButton>("rescanButton")->isEnabled()) << "disabled while scanning";
    EXPECT_EQ(text("reclaimableTotal"), QStringLiteral("0 bytes"));

    finishScan(ProjectsFixture(root).events());
    model().flush();
    // The two items come to 5'000'000 + 2'000 = 5'002'000 bytes, which reads as 5 MB.
    EXPECT_EQ(text("reclaimableTotal"), QStringLiteral("5 MB"));
    EXPECT_TRUE(child<QAbstractButton>("rescanButton")->isEnabled());

    child<QAbstractButton>("changeFolderButton")->click();
    EXPECT_EQ(picks, 1);
}

TEST_F(SidebarTest, RescanScansTheFolderAgainAndReloadsTheAgentsHistory)
{
    open();
    // A scan that found nothing is enough here: it only has to end, because the button is disabled
    // while scanning.
    finishScan({});
    const qint64 reloads = models->agents().generation();
    child<QAbstractButton>("rescanButton")->click();
    // One start from open() and one from the button.
    EXPECT_EQ(engine.starts.size(), 2u);
    EXPECT_EQ(engine.starts.back().root, root);
    EXPECT_EQ(models->agents().generation(), reloads + 1);
}

TEST_F(SidebarTest, ProjectRowsShowGitStateFiguresAndMarks)
{
    open();
    ProjectsFixture projects(root);
    projects.big.gitRepoURL = projects.big.url; // only a repository's own folder has clones
    // The events hold copies of the projects, so the repository folder has to be set before this
    // call.
    auto events = projects.events();
    // The clone lies beside the scanned folder, not in it, and its folder is really made on disk.
    const vellumtide::Project clone = makeProject(folder(QStringLiteral("Elsewhere/big")), std::nullopt,
        QStringLiteral("%1/Elsewhere/big").arg(home.path()));
    const QString remote = QStringLiteral("git@example.com:team/big.git");
    events.push_back(vellumtide::ScanEvents::ProjectDiscovered { clone });
    events.push_back(vellumtide::ScanEvents::GitStatusUpdated {
        clone.id, detailsWith(vellumtide::GitStatus::fullySynced(), remote) });
    // Comes after the fixture's own status for this project, which names no remote, and replaces
    // it. The two projects now share one remote, which is what makes them clones of each other.
    events.push_back(vellumtide::ScanEvents::GitStatusUpdated { projects.big.id,
        detailsWith(vellumtide::GitStatus::fullySynced(), remote, QDateTime::currentDateTimeUtc()) });
    finishScan(events);
    model().flush();

    const auto big = rowOf(projects.big).data(SidebarModel::ProjectRowRole).value<ProjectRow>();
    EXPECT_EQ(big.name, QStringLiteral("big"));
    EXPECT_EQ(rowOf(projects.big).data(SidebarModel::SubtitleRole), QStringLiteral("fully synced"));
    EXPECT_EQ(big.reclaimableBytes, 5'000'000);
    EXPECT_FALSE(big.isStale);
    // A row lists the other clones, not its own folder.
    EXPECT_EQ(big.duplicateClones, QStringList { clone.url });

    const auto old = rowOf(projects.old).data(SidebarModel::ProjectRowRole).value<ProjectRow>();
    // Last committed to 365 days ago, while the project above has a commit from just now.
    EXPECT_TRUE(old.isStale);
    EXPECT_EQ(rowOf(projects.old).data(SidebarModel::SubtitleRole), QStringLiteral("3 uncommitted changes"));
    // The section's heading is a row too, but not one that can be selected.
    EXPECT_FALSE(model().flags(model().projectsSection()).testFlag(Qt::ItemIsSelectable));
}

// The whole-project check sees a stash as work that exists only here, and so does the sidebar's line: git
// reads the repository below as in step with its remote, with one stash.
TEST_F(SidebarTest, ARepositoryWithAStashIsNotFullySynced)
{
    open();
    vellumtide::test::GitRepoBuilder repo;
    repo.write("a.txt", "one\n").commit();
    repo.addBareRemote();
    repo.push();
    // Stashing takes the edit out of the working tree again, so the files match the pushed commit
    // and only the stash remains.
    repo.write("a.txt", "two\n").stash();
    const vellumtide::GitReading reading = vellumtide::GitStatusReader::details(repo.path(), {}, 30);
    ASSERT_TRUE(reading.details());
    // Secures the premise: the status alone says fully synced, so the subtitle below can only come
    // from the stash count.
    ASSERT_TRUE(reading.details()->status.is<vellumtide::GitStatus::FullySynced>());
    const vellumtide::Project project = makeProject(repo.path());
    finishScan({ vellumtide::ScanEvents::ProjectDiscovered { project },
        vellumtide::ScanEvents::GitStatusUpdated { project.id, *reading.details() } });
    model().flush();

    EXPECT_EQ(rowOf(project).data(SidebarModel::SubtitleRole), QStringLiteral("1 stash"));
    EXPECT_EQ(rowOf(project).data(SidebarModel::ProjectRowRole).value<ProjectRow>().stashCount, 1);
}

struct PageRowCase {
    Kind kind;
    const char* title;
    const char* before; // subtitle before the model's first load
    const char* after; // once it has loaded what there is (nothing, here); null: the home disk's figures
};

class PageRows : public SidebarTest, public testing::WithParamInterface<PageRowCase> { };

TEST_P(PageRows, TellTheirFeaturesStateInAFewWords)
{
    open();
    // This index is kept through all the loads below, so the model has to update page rows in
    // place and not rebuild them.
    const QModelIndex row = rowOf(GetParam().kind);
    EXPECT_EQ(row.data(), QLatin1String(GetParam().title));
    EXPECT_EQ(row.data(SidebarModel::SubtitleRole), QString::fromUtf8(GetParam().before));
    EXPECT_EQ(row.data(SidebarModel::BytesRole), 0);

    sidebar->hide(); // the split view's start-up loads run when it comes on screen; here they are run by hand
    models->simulators().load();
    models->overview().refresh();
    // These four share a base class and load the same way; the models above and below have calls
    // of their own.
    for (FeatureLoader* feature : std::initializer_list<FeatureLoader*> {
             &models->docker(), &models->aiModels(), &models->android(), &models->apps() })
        feature->load();
    models->organize().refresh();
    // The call returns a function, and the trailing parentheses run it at once. This one record is
    // what turns the Archived row into "1 project"; the project's folder is never made.
    models->archives().recordArchived(
        makeProject(root + QStringLiteral("/gone")), vellumtide::ArchiveLocations::Folder {})();
    // The loads end in their own time, so the row is compared only after these have reported back.
    // Organize must also have stopped refreshing.
    ASSERT_TRUE(settle([this] {
        return models->apps().hasLoaded() && models->android().hasLoaded() && models->docker().hasLoaded()
            && models->aiModels().hasLoaded() && !models->overview().isLoading()
            && models->organize().hasLoaded() && !models->organize().isRefreshing();
    }));
    // Disk figures differ by machine, so the expected text is built from the same model the row
    // describes. Without figures the row keeps its first text.
    const std::optional<DiskSpace>& disk = models->overview().disk();
    const QString after = GetParam().after ? QString::fromUtf8(GetParam().after)
        : disk ? vellumtide::ByteCountFormatter::string(disk->available) + QStringLiteral(" free of ")
            + vellumtide::ByteCountFormatter::string(disk->total)
               : QStringLiteral("Disk and tools at a glance");
    EXPECT_EQ(row.data(SidebarModel::SubtitleRole), after);
}

// Homebrew is named before the first load only where it is at home (or found).
#ifdef Q_OS_MACOS
constexpr const char* appsBeforeLoad = "Apps, their data, Homebrew";
#else
constexpr const char* appsBeforeLoad = "Apps and their data";
#endif

// A row whose two texts are equal, such as Global Caches, must keep its line through all the
// loads.
INSTANTIATE_TEST_SUITE_P(Rows, PageRows,
    testing::Values(PageRowCase { Kind::overview, "Overview", "Disk and tools at a glance", nullptr },
        PageRowCase { Kind::organize, "Organize", "Gather scattered projects", "Everything in place" },
        PageRowCase { Kind::archived, "Archived", "Nothing archived yet", "1 project" },
#ifdef Q_OS_MACOS
        PageRowCase { Kind::globalCaches, "Global Caches", "DerivedData, package caches, \u2026",
            "DerivedData, package caches, \u2026" },
        PageRowCase { Kind::simulators, "Simulators", "Xcode runtimes and devices", "0 runtimes" },
#else
        PageRowCase { Kind::globalCaches, "Global Caches", "npm, pip, Cargo, Gradle, \u2026",
            "npm, pip, Cargo, Gradle, \u2026" },
        PageRowCase { Kind::simulators, "Simulators", "Xcode simulators run only on macOS.",
            "Xcode simulators run only on macOS." },
#endif
        PageRowCase { Kind::docker, "Docker", "Images, containers, volumes", "Not installed" },
        PageRowCase { Kind::aiModels, "AI Models", "LM Studio, Ollama, Hugging Face", "No local models" },
        PageRowCase { Kind::android, "Android", "SDK and emulators", "Not installed" },
        PageRowCase { Kind::apps, "Apps", appsBeforeLoad, "0 apps" }),
    [](const auto& info) {
        // GoogleTest allows no spaces in a test name, so "Global Caches" becomes "GlobalCaches".
        return QString::fromLatin1(info.param.title).remove(QLatin1Char(' ')).toStdString();
    });

TEST_F(SidebarTest, TheChipShowsWhileUnsyncedWorkIsKnownOrTheFilterIsOn)
{
    open();
    EXPECT_FALSE(chip()->isVisible());
    const vellumtide::Project synced = makeProject(root + QStringLiteral("/synced"));
    finishScan({ vellumtide::ScanEvents::ProjectDiscovered { synced },
        vellumtide::ScanEvents::GitStatusUpdated {
            synced.id, detailsWith(vellumtide::GitStatus::fullySynced()) } });
    // A finished scan alone doesn't bring the chip up: the one project found is fully synced.
    EXPECT_FALSE(chip()->isVisible());

    models->session().setShowOnlyUnsynced(true);
    // With the filter on the chip stays even at zero, because clicking it is how the filter is
    // switched off, as below.
    EXPECT_TRUE(chip()->isVisible());
    EXPECT_EQ(chip()->text(), QStringLiteral("0 unsynced"));
    EXPECT_EQ(model().rowCount(model().projectsSection()), 0);
    chip()->click();
    EXPECT_FALSE(models->session().showOnlyUnsynced());
    EXPECT_FALSE(chip()->isVisible());
}

TEST_F(SidebarTest, SwitchingTheFilterCollapsesEveryGroup)
{
    const ProjectsFixture projects = openScanned();
    sidebar->list()->expand(rowOf(projects.big));
    models->session().setShowOnlyUnsynced(true);
    // Switched back off so that the list is unfiltered when checked, as it was when the group was
    // expanded; only the collapse itself can make the difference.
    models->session().setShowOnlyUnsynced(false);
    EXPECT_FALSE(sidebar->list()->isExpanded(rowOf(projects.big)));
}

TEST_F(SidebarTest, ANestedProjectsMenuOffersOnlyOpeningAndCopyingItsPath)
{
    const ProjectsFixture projects = openScanned();
    sidebar->list()->expand(rowOf(projects.big));

    QMenu* nested = contextMenuOf(projects.nested);
    ASSERT_TRUE(nested);
    EXPECT_EQ(entriesBeyondOpening(*nested), QStringList { "Copy Path" });
    // Relies on Copy Path being the last entry of the menu.
    nested->actions().constLast()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), projects.nested.url);
    // Closed so that the next search for a visible project menu can't find this one.
    nested->close();

    QMenu* topLevel = contextMenuOf(projects.big);
    ASSERT_TRUE(topLevel);
    EXPECT_EQ(entriesBeyondOpening(*topLevel), (QStringList { "Move to", "Archive to", "Copy Path" }));
    topLevel->close();
}

TEST_F(SidebarTest, TheFooterCountsTheWholeSelection)
{
    const ProjectsFixture projects = openScanned();
    auto* footer = child<QWidget>("selectionFooter");
    const qsizetype ticked = models->session().selectedItems(TrashScope::everything()).size();
    // The counts below build on these two ticks, one item in each of two projects, so the test
    // stops here if they differ.
    ASSERT_EQ(ticked, 2) << "both safe items are ticked by the scan";
    EXPECT_TRUE(footer->isVisible());
    EXPECT_EQ(text("selectionCount"), QStringLiteral("2 items selected in 2 places"));
    EXPECT_EQ(text("selectionBytes"), QStringLiteral("5 MB"));

    // Unticks the 2'000-byte item of the old project, which leaves one item in one place.
    for (const vellumtide::CleanableItem& item : models->session().selectedItems(TrashScope::everything()))
        if (item.projectID == projects.old.id) models->session().toggleItem(item);
    // The footer gathers changes and updates at intervals, so straight after the toggle it still
    // shows the former count.
    EXPECT_EQ(text("selectionCount"), QStringLiteral("2 items selected in 2 places"))
        << "until the next interval";
    ASSERT_TRUE(
        settle([this] { return text("selectionCount") == QStringLiteral("1 item selected in 1 place"); }));

    for (const vellumtide::CleanableItem& item : models->session().selectedItems(TrashScope::everything()))
        models->session().toggleItem(item);
    // With nothing ticked any more the footer goes away altogether, again after a wait.
    EXPECT_TRUE(settle([footer] { return !footer->isVisible(); }));
}

TEST_F(SidebarTest, ASyncRepaintsOnlyTheProjectRowsWhoseFactsChanged)
{
    open();
    const ProjectsFixture projects(root);
    // Sent without a completion, so the scan stays open and can take the further event below.
    engine.send(projects.events());
    // This status is the last event of the batch, so once it has arrived the ones before it have
    // been applied too.
    ASSERT_TRUE(settle([&] { return models->session().gitStatus(projects.nested.id).has_value(); }));
    // Flushed before the spy is set up, so that filling in the rows for the first time isn't
    // counted.
    model().flush();
    QSignalSpy announced(&model(), &QAbstractItemModel::dataChanged);

    // Goes from 3 uncommitted changes to 4, a fact that only this project's row shows.
    engine.send({ vellumtide::ScanEvents::GitStatusUpdated {
        projects.old.id, detailsWith(vellumtide::GitStatus::dirty(4)) } });
    ASSERT_TRUE(settle(
        [&] { return models->session().gitStatus(projects.old.id) == vellumtide::GitStatus::dirty(4); }));
    model().flush();

    QList<QModelIndex> projectRows;
    for (const QList<QVariant>& change : announced) {
        const auto first = change.at(0).value<QModelIndex>();
        const auto last = change.at(1).value<QModelIndex>();
        // Changes to other kinds of row are let through; the promise is about project rows.
        if (model().data(first, SidebarModel::RowKindRole).value<SidebarModel::RowKind>()
            != SidebarModel::RowKind::project)
            continue;
        // One signal may cover a range of rows. Taking it apart row by row exposes a range that
        // spans unchanged projects.
        for (int row = first.row(); row <= last.row(); ++row)
            projectRows << first.siblingAtRow(row);
    }
    // Compares the whole list, so a second repaint of the same row fails as surely as a repaint of
    // another one.
    EXPECT_EQ(projectRows, QList<QModelIndex> { rowOf(projects.old) });
    EXPECT_EQ(rowOf(projects.old).data(SidebarModel::SubtitleRole), QStringLiteral("4 uncommitted changes"));
}

TEST_F(SidebarTest, TheListAndTheSessionShareOneSelection)
{
    const ProjectsFixture projects = openScanned();
    // From the list to the session first, then the other way round, since either side can start
    // the change.
    sidebar->list()->setCurrentIndex(rowOf(projects.old));
    EXPECT_EQ(models->session().selection(), SidebarSelection::project(projects.old.id));

    models->session().setSelection(SidebarSelection(Kind::apps));
    EXPECT_EQ(sidebar->list()->currentIndex(), rowOf(Kind::apps));
}

} // namespace
