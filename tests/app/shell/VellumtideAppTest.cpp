/*
 * Starts the whole application on a temporary home and checks what it does at its start, with its
 * windows and with a later start's arguments. Much of it concerns the support folder: a test
 * writes stores into the old Library folder, the new data folder or both, calls start(), and reads
 * the stores and the notices back. What passes from one start to the next is what lies on disk, so
 * several calls of start() in one test play several runs of the program. Clean-up and scans go on
 * after start() returns, and their results are waited for before they are checked.
 */
#include "shell/VellumtideApp.h"

#include "app/shell/ShellFixture.h"
#include "settings/SettingsWindow.h"
#include "shell/ContentView.h"
#include "shell/MainSplitView.h"
#include "shell/MainWindow.h"

#include "services/HomeDirectory.h"
#include "shell/SupportFolderNotices.h"
#include "widgets/NoticeBar.h"

#include "agents/AgentLocations.h"
#include "agents/ClaudeFolderLedger.h"
#include "archive/ArchiveCatalog.h"
#include "archive/CopiesInProgress.h"
#include "base/AppSupport.h"
#include "organize/OrganizeJournal.h"
#include "support/FullDisk.h"
#include "support/RefusedFacility.h"
#include "support/TestNames.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTest>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// The shell fixture has models of its own on the same home, beside those of the application that
// start() builds.
class VellumtideAppTest : public ShellFixture {
protected:
    // Returns an owned application, so that a test can end one run, by reset() or by leaving a
    // scope, before it begins the next.
    std::unique_ptr<VellumtideApp> start()
    {
        return std::make_unique<VellumtideApp>(
            AppModels::Options {
                .arguments = { QStringLiteral("Mossgate_Clean") }, .scanDependencies = scanDependencies() },
            chooser());
    }
    // Searches the entries directly inside each menu of the menu bar, not those of submenus, for
    // exactly this text. Gives a null pointer if there is none. Each top-level entry must have a
    // menu.
    static QAction* command(const VellumtideApp& app, const QString& text)
    {
        for (QAction* menu : app.mainWindow().menuBar()->actions())
            for (QAction* action : menu->menu()->actions())
                if (action->text() == text) return action;
        return nullptr;
    }
};

TEST_F(VellumtideAppTest, OpensTheMainWindowAtItsDefaultSizeAsFarAsItsScreenHoldsIt)
{
    // A window that is built but not shown still has the size it asks for, before any screen
    // limits it.
    EXPECT_EQ(MainWindow(*models, chooser()).size(), QSize(1200, 760)) << "the size it asks for";

    const auto app = start();
    const MainWindow& window = app->mainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.objectName(), QStringLiteral("main"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Mossgate Dadov"));
    EXPECT_EQ(window.content()->minimumSize(), QSize(980, 600));
    // The offscreen screen (800 x 600) is smaller than even the least size: the window opens at that size
    // in the screen's corner, its title bar on screen. A screen that holds the default shows all of it.
    const QRect available = window.screen()->availableGeometry();
    // Cut down to the screen first and raised to the least size second, so the least size wins. On
    // 800 x 600 the cut gives 800 x 600, which is then raised to the window's minimum; a screen of
    // 1920 x 1080 leaves 1200 x 760 as it is.
    EXPECT_EQ(window.size(), QSize(1200, 760).boundedTo(available.size()).expandedTo(window.minimumSize()));
    // The corner alone is checked, since a window larger than its screen cannot lie wholly inside
    // it.
    EXPECT_TRUE(available.contains(window.frameGeometry().topLeft()));
}

TEST_F(VellumtideAppTest, CarriesTheEarlierSupportFolderOverIntoTheHome)
{
    home.writeFile(QStringLiteral("Library/Application Support/MacVellumtide/archive-catalog.json"), "[]");
    const auto app = start();
    EXPECT_TRUE(
        QFile::exists(vellumtide::AppSupport::folder(home.path()) + QStringLiteral("/archive-catalog.json")));
}

#ifndef Q_OS_MACOS
TEST_F(VellumtideAppTest, KeepsItsDataInTheDataHomeAndLeavesNoLibraryFolderBehind)
{
    const auto app = start();
    // Looked at after a start, so neither building the application nor looking for old data may
    // create the folder.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Library"))));
    EXPECT_TRUE(vellumtide::AppSupport::folder(home.path()).startsWith(home.dataHome() + u'/'));
}

TEST_F(VellumtideAppTest, FillsTheDataHomeFolderFromTheLibraryOnceAndKeepsTheLibraryCopy)
{
    const QString old = QStringLiteral("Library/Application Support/Mossgate Dadov/organize-journal.json");
    home.writeFile(old, "[]");
    const QString moved
        = vellumtide::AppSupport::folder(home.path()) + QStringLiteral("/organize-journal.json");
    // The result is not kept, so this application has ended before the next line runs.
    start();
    EXPECT_TRUE(QFileInfo::exists(moved));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(old)));

    // Makes the two copies differ, so that a second copying would show in the new folder's
    // contents.
    home.writeFile(old, "[\"changed afterwards\"]");
    start();
    QFile copy(moved);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "[]") << "copied once, never over the folder in use";
}

// Each call makes a new id, so two records with one name are still two records. A test that needs
// the same record in two places has to copy it.
vellumtide::ArchiveRecord archiveRecord(const QString& name)
{
    return { QUuid::createUuid(), name, QStringLiteral("/home/u/") + name,
        vellumtide::ArchiveLocations::Folder { QStringLiteral("/mnt/archive") },
        QDateTime(QDate(2026, 11, 1), QTime(10, 0), Qt::UTC), 0, std::nullopt, std::nullopt, std::nullopt };
}

// A run with a single move, from /home/u/<project> to /home/u/Code/<project>. The journal's merge
// case recognises a run by the end of that source path.
vellumtide::OrganizeRun organizeRun(const QString& project)
{
    return { QUuid::createUuid(), QDateTime(QDate(2026, 11, 2), QTime(9, 30), Qt::UTC),
        { { QStringLiteral("/home/u/") + project, QStringLiteral("/home/u/Code/") + project, {}, {}, true,
            false } },
        {}, std::nullopt };
}

// Gives a set, so that two lists compare equal whatever order their records are in.
QSet<QUuid> archiveIds(const QList<vellumtide::ArchiveRecord>& records)
{
    QSet<QUuid> ids;
    for (const vellumtide::ArchiveRecord& record : records)
        ids.insert(record.id);
    return ids;
}

QSet<QUuid> runIds(const QList<vellumtide::OrganizeRun>& runs)
{
    QSet<QUuid> ids;
    for (const vellumtide::OrganizeRun& run : runs)
        ids.insert(run.id);
    return ids;
}

// Relative to the home: the folder from which the tests below expect records to be taken over.
const QString libraryFolder = QStringLiteral("Library/Application Support/Mossgate Dadov");

// The move failed on a full disk; with space again the window archived a project and organized one, which
// made both stores in the new folder. The next start merges the old folder's records into them, and says
// that the old folder may go in the window until the user dismisses it, never on a screen that hides it.
TEST_F(VellumtideAppTest, RecordsMadeWhileTheMoveFailedAreMergedAndTheNoticeWaitsForTheMainWindow)
{
    vellumtide::test::FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    const QString library = home.filePath(libraryFolder);
    const QList<vellumtide::ArchiveRecord> earlierArchives { archiveRecord(QStringLiteral("alpha")),
        archiveRecord(QStringLiteral("beta")), archiveRecord(QStringLiteral("gamma")) };
    const vellumtide::OrganizeRun earlierRun = organizeRun(QStringLiteral("undoable"));
    vellumtide::ArchiveCatalog { library + QStringLiteral("/archive-catalog.json") }.save(earlierArchives);
    vellumtide::OrganizeJournal { library + QStringLiteral("/organize-journal.json") }.save({ earlierRun });
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(disk.path()));
    // Declared after the disk and before the applications. Locals are destroyed in reverse order,
    // so the applications end while the variable still names the disk, and the variable is put
    // back before the disk goes.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    const QString folder = disk.filePath(QStringLiteral("mossgate-dadov"));
    const vellumtide::ArchiveCatalog catalog { folder + QStringLiteral("/archive-catalog.json") };
    // Looked up after XDG_DATA_HOME has changed, so that it names the journal on the small disk.
    const vellumtide::OrganizeJournal journal = vellumtide::OrganizeJournal::in(home.path());
    // Filled before the start, so that copying the old folder fails for want of space.
    ASSERT_TRUE(disk.fill());

    auto failed = start();
    const auto* alert
        = failed->mainWindow().findChild<QMessageBox*>(QStringLiteral("supportFolderCopyFailed"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(alert->informativeText().contains(library + QStringLiteral(" to ")));
    // The alert has to name the file that failed and give the system's own reason, not merely say
    // that something went wrong.
    EXPECT_TRUE(
        alert->informativeText().contains(QStringLiteral("archive-catalog.json: No space left on device")))
        << alert->informativeText().toStdString();
    // The old folder still holds the sole copy of its records, so nothing may suggest that it can
    // go.
    EXPECT_TRUE(failed->models().supportFolderNotices().pending().isEmpty());
    // Space comes back while the first application is still running, so the records below are made
    // in the new folder before any start could try the copy again.
    disk.release();
    const vellumtide::ArchiveRecord madeArchive = archiveRecord(QStringLiteral("made-meanwhile"));
    catalog.update([&](QList<vellumtide::ArchiveRecord>& records) { records.append(madeArchive); });
    const vellumtide::OrganizeRun madeRun = organizeRun(QStringLiteral("made-meanwhile"));
    journal.put(madeRun);
    // Ends the first run, so that the merge is done by a start of its own.
    failed.reset();

    const auto finished = start();

    EXPECT_FALSE(finished->mainWindow().findChild<QMessageBox*>(QStringLiteral("supportFolderCopyFailed")));
    // Four records are expected: the three from the old folder and the one made meanwhile.
    QSet<QUuid> everyArchive = archiveIds(earlierArchives);
    everyArchive.insert(madeArchive.id);
    EXPECT_EQ(archiveIds(catalog.load().records), everyArchive);
    // Both runs must be there. Keeping just the newer journal would lose the earlier run, and with
    // it the chance to undo it.
    EXPECT_EQ(runIds(journal.load().runs), (QSet<QUuid> { earlierRun.id, madeRun.id }));
    const QString notice = QStringLiteral(
        "Mossgate Dadov now keeps its data in %1. Everything it kept in %2 was copied there, so you may "
        "remove that folder.")
                               .arg(folder, library);
    // A notice is paired with the home it concerns, and the list is compared whole, so a second
    // notice would fail the test too.
    ASSERT_EQ(finished->models().supportFolderNotices().pending(),
        (QList<SupportFolderNotices::Notice> { { resolvedHomeDirectory(), notice } }));
    auto* bar = finished->mainWindow().findChild<NoticeBar*>(QStringLiteral("supportFolderNotice"));
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible()) << "the welcome screen shows no notice, so it waits";
    // Starting a scan leaves the welcome screen, and with that the waiting notice can be seen.
    finished->models().session().startScan(home.makeDir(QStringLiteral("Code")));
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), notice) << "whole, not cut";
    saveScreenshot(finished->mainWindow(), QStringLiteral("main-window-support-folder-notice"));
    auto* dismiss = bar->findChild<QPushButton*>(QStringLiteral("dismissSupportFolderNotice"));
    ASSERT_TRUE(dismiss);
    dismiss->click();
    EXPECT_FALSE(bar->isVisible());

    // The application that dismissed the notice is still alive, so the dismissal must have been
    // stored at the click and not when that application ends.
    const auto later = start();
    EXPECT_TRUE(later->models().supportFolderNotices().pending().isEmpty()) << "told once";
}

// A new folder that already holds a catalog of its own: the records of both are kept, and one both hold
// that differs is kept in its new form, with the old catalog beside it, so the old folder is not said to go.
TEST_F(VellumtideAppTest, ACatalogInTheNewFolderIsMergedWithTheOldOne)
{
    const QString library = home.filePath(libraryFolder);
    const QString folder = vellumtide::AppSupport::folder(home.path());
    const vellumtide::ArchiveRecord old = archiveRecord(QStringLiteral("old"));
    const vellumtide::ArchiveRecord shared = archiveRecord(QStringLiteral("shared"));
    const vellumtide::ArchiveRecord made = archiveRecord(QStringLiteral("made"));
    // A copy keeps the id, so this is the same record as the shared one but with different
    // contents, which is the conflict the second half needs.
    vellumtide::ArchiveRecord restored = shared;
    restored.restoredAt = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
    restored.restoredPath = shared.originalPath;
    const vellumtide::ArchiveCatalog catalog { folder + QStringLiteral("/archive-catalog.json") };
    vellumtide::ArchiveCatalog { library + QStringLiteral("/archive-catalog.json") }.save({ old, shared });
    // In the first round no record is in both folders, so the merge has nothing to decide and the
    // old folder may be given up.
    catalog.save({ made });

    {
        // The scope ends this application before its folder is removed below.
        const auto app = start();
        EXPECT_EQ(archiveIds(catalog.load().records), (QSet<QUuid> { old.id, shared.id, made.id }));
        ASSERT_EQ(app->models().supportFolderNotices().pending().size(), 1);
        EXPECT_TRUE(app->models().supportFolderNotices().pending().constFirst().text.contains(
            QStringLiteral("you may remove that folder")));
    }

    // Begins the second round with nothing left of the first, neither the merged catalog nor any
    // other file in the folder.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    catalog.save({ made, restored });
    const auto app = start();
    // The new folder's records come first and in their own order, then what they lack from the old
    // one. The shared record is left out because its id is there already in the restored form.
    EXPECT_EQ(catalog.load().records, (QList<vellumtide::ArchiveRecord> { made, restored, old }))
        << "a record the new folder holds is never replaced";
    ASSERT_EQ(app->models().supportFolderNotices().pending().size(), 1);
    const QString notice = app->models().supportFolderNotices().pending().constFirst().text;
    // The old folder holds a form of the record that the merged catalog does not, so the notice
    // points to the copy kept beside it and gives no leave to remove the folder.
    EXPECT_FALSE(notice.contains(QStringLiteral("you may remove"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(folder + QStringLiteral("/archive-catalog.json.from-earlier-folder")));
    QFile kept(folder + QStringLiteral("/archive-catalog.json.from-earlier-folder"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The old catalog is kept whole, with the record that was merged without trouble too. It is
    // decoded and not compared as bytes, so its layout in the file does not matter.
    EXPECT_EQ(vellumtide::ArchiveCatalog::decode(kept.readAll()),
        std::optional(QList<vellumtide::ArchiveRecord> { old, shared }));
}

namespace {

// A store that both folders hold, each with a record the other lacks: the start merges them, keeps
// nothing beside, and what the new folder then holds is acted on as its own.
struct MergedStoreCase {
    // Describes one kind of store through two functions, so that a single test body can check the
    // merge for each kind.
    const char* name;
    // Writes one record into the store in `folder`, told apart by `tag`.
    std::function<void(const QString& folder, const vellumtide::test::TempHome& home, const QString& tag)>
        write;
    // Whether the store in the current folder has done with the record of `tag`, waiting as long as the
    // start takes to act on it.
    std::function<bool(const QString& folder, const vellumtide::test::TempHome& home, const QString& tag)>
        holds;
};

// Joins the fixture with a parameter, so the merge cases use the same start() and home as the
// tests above.
class VellumtideAppMergeTest : public VellumtideAppTest,
                               public testing::WithParamInterface<MergedStoreCase> { };

} // namespace

TEST_P(VellumtideAppMergeTest, EachFoldersRecordsAreMergedAndNothingIsKeptBeside)
{
    const QString library = home.filePath(libraryFolder);
    const QString folder = vellumtide::AppSupport::folder(home.path());
    // The tags differ, so no record is in both folders and the merge meets no conflict.
    GetParam().write(library, home, QStringLiteral("old"));
    GetParam().write(folder, home, QStringLiteral("made"));

    const auto app = start();

    // Both tags are looked for in the new folder: "made" shows that its own record survived, "old"
    // that the other one arrived.
    for (const QString& tag : { QStringLiteral("old"), QStringLiteral("made") })
        EXPECT_TRUE(GetParam().holds(folder, home, tag)) << tag.toStdString();
    // Hidden entries are listed as well, so that a copy kept under a hidden name would not be
    // missed.
    EXPECT_EQ(
        QDir(folder).entryList({ QStringLiteral("*.from-earlier-folder*") }, QDir::AllEntries | QDir::Hidden),
        QStringList {});
    ASSERT_EQ(app->models().supportFolderNotices().pending().size(), 1);
    EXPECT_TRUE(app->models().supportFolderNotices().pending().constFirst().text.contains(
        QStringLiteral("you may remove that folder")));
}

namespace {

// A hidden copy that an interrupted archive left, recorded in the store of `folder` by an owner that
// is gone; the start's clean-up removes it once its store is merged.
void recordInterruptedCopy(const QString& folder, const vellumtide::test::TempHome& home, const QString& tag)
{
    // The fixture's own models cleaned up at their start too: that clean-up has ended before the copy is
    // made, or a slow one takes the copy and says so on the fixture's notice bar instead of the app's.
    drainWork();
    // The tag "half", for example, gives USB/.half.partial-0123456789ab. interruptedCopyRemoved()
    // builds the same path from the tag, so the two must be changed together.
    const QString copy
        = home.filePath(QStringLiteral("USB/.") + tag + QStringLiteral(".partial-0123456789ab"));
    // The folder inside makes the copy one that is not empty, so removing it takes more than a
    // plain rmdir.
    ASSERT_TRUE(QDir().mkpath(copy + QStringLiteral("/src")));
    static_cast<void>(
        vellumtide::CopiesInProgress { folder + u'/' + QLatin1String(vellumtide::CopiesInProgress::fileName) }
            .add({ copy, {}, {} }));
}

// Waits for two things in turn, up to 30 seconds each: the copy's folder has gone, and the store
// lists no copies. The second covers the records of all tags, so in the merge case it also waits
// for the other folder's record. The store is opened at its default place, which is why the folder
// passed in is not used.
bool interruptedCopyRemoved(const QString&, const vellumtide::test::TempHome& home, const QString& tag)
{
    const QString copy
        = home.filePath(QStringLiteral("USB/.") + tag + QStringLiteral(".partial-0123456789ab"));
    return QTest::qWaitFor([&] { return !QFileInfo::exists(copy); }, 30'000)
        && QTest::qWaitFor([] { return vellumtide::CopiesInProgress().copies().isEmpty(); }, 30'000);
}

} // namespace

// Each write function opens its store under the folder it is given, so the same function fills the
// old folder and the new one. The stores of the first three cases are read once, straight after
// the start, so their merge has to be complete when start() returns; the archives in progress are
// waited for.
INSTANTIATE_TEST_SUITE_P(Stores, VellumtideAppMergeTest,
    testing::Values(
        MergedStoreCase { "the archive catalog",
            [](const QString& folder, const vellumtide::test::TempHome&, const QString& tag) {
                vellumtide::ArchiveCatalog { folder + QStringLiteral("/archive-catalog.json") }.update(
                    [&](QList<vellumtide::ArchiveRecord>& records) { records.append(archiveRecord(tag)); });
            },
            [](const QString& folder, const vellumtide::test::TempHome&, const QString& tag) {
                const auto records
                    = vellumtide::ArchiveCatalog { folder + QStringLiteral("/archive-catalog.json") }
                          .load()
                          .records;
                return std::any_of(records.cbegin(), records.cend(),
                    [&tag](const vellumtide::ArchiveRecord& record) { return record.name == tag; });
            } },
        MergedStoreCase { "the Organize journal",
            [](const QString& folder, const vellumtide::test::TempHome&, const QString& tag) {
                vellumtide::OrganizeJournal { folder + QStringLiteral("/organize-journal.json") }.put(
                    organizeRun(tag));
            },
            [](const QString& folder, const vellumtide::test::TempHome&, const QString& tag) {
                const auto runs
                    = vellumtide::OrganizeJournal { folder + QStringLiteral("/organize-journal.json") }
                          .load()
                          .runs;
                // value(0) gives an empty move for a run without any, where at(0) would fail. The
                // slash before the tag makes the whole last part of the path count, so "/x/told"
                // does not match "old".
                return std::any_of(runs.cbegin(), runs.cend(), [&tag](const vellumtide::OrganizeRun& run) {
                    return run.moves.value(0).source.endsWith(u'/' + tag);
                });
            } },
        MergedStoreCase { "the ledger of moved history folders",
            [](const QString& folder, const vellumtide::test::TempHome& home, const QString& tag) {
                // Takes the ledger's file name from its current place and puts it under the folder
                // asked for, so the case does not repeat the name.
                const QString file
                    = QFileInfo(vellumtide::AgentLocations(home.path()).claudeFolderLedger).fileName();
                // The tag "old" gives the entry "-old" with the value "/old", so the two folders'
                // entries have different keys and cannot replace each other.
                vellumtide::ClaudeFolderLedger { folder + u'/' + file }.update(
                    [&](vellumtide::ClaudeFolderLedger::Map& map) { map.insert(u'-' + tag, u'/' + tag); });
            },
            [](const QString& folder, const vellumtide::test::TempHome& home, const QString& tag) {
                const QString file
                    = QFileInfo(vellumtide::AgentLocations(home.path()).claudeFolderLedger).fileName();
                // A missing key gives a default value, which differs from the expected path, so a
                // lost entry counts as not held.
                return vellumtide::ClaudeFolderLedger { folder + u'/' + file }.load().value(u'-' + tag)
                    == u'/' + tag;
            } },
        MergedStoreCase { "the archives in progress", recordInterruptedCopy, interruptedCopyRemoved }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// The partial copy an archive left on a drive that went away mid-copy is removed at the next start, and
// what became of it is said whole on the notice bar, never in a toast cut short and gone in seconds.
TEST_F(VellumtideAppTest, ThePartialCopyAnInterruptedArchiveLeftIsSaidWholeOnTheNoticeBar)
{
    recordInterruptedCopy(vellumtide::AppSupport::folder(home.path()), home, QStringLiteral("half"));

    const auto app = start();

    ASSERT_TRUE(interruptedCopyRemoved({}, home, QStringLiteral("half")));
    const ToastCenter& toasts = app->models().toasts();
    // Waited for separately, because the notice may come a little after the copy and its record
    // have gone.
    ASSERT_TRUE(QTest::qWaitFor([&toasts] { return !toasts.notices().isEmpty(); }, 30'000));
    ASSERT_EQ(toasts.notices().size(), 1);
    EXPECT_TRUE(
        toasts.notices().constFirst().startsWith("Removed the partial copy an interrupted archive left at "))
        << toasts.notices().constFirst().toStdString();
    // The copy's full name has to be in the text, since it is what tells the user which copy was
    // removed.
    EXPECT_TRUE(toasts.notices().constFirst().contains(".half.partial-0123456789ab"))
        << toasts.notices().constFirst().toStdString();
    // The outcome must be told in the notice and not a second time in a toast.
    EXPECT_FALSE(toasts.current());
}
#endif

TEST_F(VellumtideAppTest, CheckingForUpdatesIsDisabledWhereNoUpdaterCanCheck)
{
    const auto app = start();
    // The text is matched exactly, and it ends in the single ellipsis character, not in three
    // dots.
    QAction* check = command(*app, QStringLiteral("Check for Updates…"));
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->isEnabled());
}

TEST_F(VellumtideAppTest, SettingsOpensItsOwnTabbedWindow)
{
    const auto app = start();
    command(*app, QStringLiteral("Settings…"))->trigger();
    ASSERT_TRUE(app->settingsWindow());
    EXPECT_TRUE(app->settingsWindow()->isVisible());
    // Its own window, and not a page inside the main one.
    EXPECT_TRUE(app->settingsWindow()->isWindow());
    EXPECT_TRUE(app->settingsWindow()->tabs());
}

TEST_F(VellumtideAppTest, AReopenedMainWindowShowsTheSameSession)
{
    const auto app = start();
    const QString root = folder(QStringLiteral("Code"));
    // Sets what the folder chooser will answer when pickFolder() asks below.
    nextChoice = root;
    app->mainWindow().content()->pickFolder();
    std::vector<vellumtide::ScanEvent> events = ProjectsFixture(root).events();
    // Added by hand to the fixture's events, because the session counts as scanning until it hears
    // that the scan has ended.
    events.push_back(vellumtide::ScanEvents::ScanCompleted {});
    engine.send(events);
    // The events are handled after send() returns, so the session needs time to take them in
    // before its projects are counted.
    ASSERT_TRUE(settle([&] { return !app->models().session().isScanning(); }));

    // Closing hides the window while the application keeps its models, which is why the reopened
    // window can show the scan without running it again.
    app->mainWindow().close();
    EXPECT_FALSE(app->mainWindow().isVisible());
    app->openMainWindow();
    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_EQ(app->mainWindow().content()->currentScreen(), app->mainWindow().content()->splitView());
    EXPECT_EQ(app->models().session().projects().size(), 3);
}

TEST_F(VellumtideAppTest, ALaterStartBringsTheWindowBackAndScansItsFolder)
{
    const auto app = start();
    const QString root = folder(QStringLiteral("Code"));
    app->mainWindow().close();

    // Takes the later start's arguments and the folder it was started in. "Code" is resolved
    // against that folder, so the root becomes the home's Code folder and not one below this
    // process's own.
    app->takeLaterStart(
        { QStringLiteral("Mossgate_Clean"), QStringLiteral("--scan-root"), QStringLiteral("Code") },
        home.path());

    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_EQ(app->models().session().rootURL(), root);
    // One start of the engine, so bringing the window back does not scan a second time.
    EXPECT_EQ(engine.starts.size(), 1u);
}

TEST_F(VellumtideAppTest, ALaterStartWithAFolderThatCannotBeScannedSaysWhy)
{
    const auto app = start();

    // The root folder is a valid path that the application does not accept for a scan.
    app->takeLaterStart(
        { QStringLiteral("Mossgate_Clean"), QStringLiteral("--scan-root"), QStringLiteral("/") }, "/");

    EXPECT_TRUE(app->mainWindow().content()->pickError().has_value());
    // The refused folder must not become the session's root, and the reason has to be there for
    // the window to show.
    EXPECT_FALSE(app->models().session().rootURL());
}

} // namespace
