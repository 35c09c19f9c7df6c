/*
 * Drives the page that lists developer caches, with a real session scanning a temporary home. A
 * test first writes cache folders, then lists them and waits for the scan to end; the view's rows
 * follow the session from there, whether a tick comes from a row's checkbox or from the session
 * itself. Removals run in the background, so rows, failures, figures and the toast are read only
 * once trashing has ended. Several tests keep a program at work inside a cache, which makes the
 * removal refuse it, and then end that program to see the refusal lifted.
 */
#include "app/cleanup/CleanupViewTesting.h"

#include "cleanup/CacheRow.h"
#include "cleanup/ConfirmTrashSheet.h"
#include "cleanup/GlobalCachesView.h"
#include "cleanup/SelectionFooter.h"
#include "widgets/LineLabel.h"
#include "widgets/MeasuredSize.h"

#include "base/ByteCountFormatter.h"

#include "support/AllocatedBytes.h"
#include "support/HoldingProcess.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;

namespace {

class GlobalCachesViewTest : public CleanupViewTest {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    void listCaches()
    {
        // The session has to report scanning as soon as this call returns; otherwise the wait
        // below would end at once and the tests would read an unfinished list.
        session.scanGlobalCaches();
        ASSERT_TRUE(settle([this] { return !session.isCacheScanning(); }));
    }

    static QStringList ids(const QList<CacheRow*>& rows)
    {
        QStringList ids;
        for (const CacheRow* row : rows)
            ids.append(row->item().id());
        return ids;
    }

    vellumtide::test::TempHome home;
};

} // namespace

TEST_F(GlobalCachesViewTest, NoCacheFolderShowsTheEmptyCardUnderTheHeader)
{
    listCaches();
    GlobalCachesView view(session);
    view.resize(900, 500);
    // The page has to be shown for the checks below, as isVisible is false for every child of a
    // window that is not on screen.
    view.show();

    EXPECT_TRUE(child<QWidget>(view, "emptyCard")->isVisible());
    EXPECT_EQ(
        child<LineLabel>(view, "emptyCardLabel")->text(), "No known developer caches found on this machine.");
    EXPECT_FALSE(child<QWidget>(view, "cacheList")->isVisible());
    EXPECT_TRUE(child<QWidget>(view, "TrashActionCluster")->isVisible());
    EXPECT_TRUE(child<QToolButton>(view, "rescanCachesButton")->isEnabled());
    EXPECT_FALSE(child<QWidget>(view, "measuringLine")->isVisible());
}

TEST_F(GlobalCachesViewTest, CachesAreListedLargestFirstAndNothingIsTicked)
{
    home.writeFile("Library/Caches/Homebrew/downloads/bottle.tar.gz", QByteArray(40'000, 'b'));
    home.makeDir("Library/Caches/Yarn");
    home.writeFile(".gradle/caches/modules-2/lib.jar", QByteArray(200'000, 'g'));
    home.makeDir("go/pkg/mod/cache");
    GlobalCachesView view(session);
    view.resize(900, 600);
    view.show();

    // Tiny folders may be measured before the listing returns, so the page is checked against
    // whatever the session holds at this point.
    session.scanGlobalCaches();
    // Compared with the session's own state rather than with true, because either answer is right
    // at this moment.
    EXPECT_EQ(child<QWidget>(view, "measuringLine")->isVisible(), session.isCacheScanning());
    EXPECT_EQ(child<QToolButton>(view, "rescanCachesButton")->isEnabled(), !session.isCacheScanning());
    EXPECT_EQ(view.rows().size(), session.globalCaches().size());
    // Waits for the listing alone, not for the sizes: the rows must already be there, each showing
    // whatever has been measured so far.
    ASSERT_TRUE(settle([this] { return !session.globalCaches().isEmpty(); }));
    EXPECT_EQ(view.rows().size(), 4);
    for (const CacheRow* row : view.rows())
        EXPECT_EQ(row->sizeText(),
            row->item().isEmpty()
                ? QString()
                : MeasuredSize::text(MeasuredSize::of(session.cacheSizeByID(), row->item().id())));

    ASSERT_TRUE(settle([this] { return !session.isCacheScanning(); }));
    EXPECT_FALSE(child<QWidget>(view, "measuringLine")->isVisible());
    EXPECT_TRUE(child<QToolButton>(view, "rescanCachesButton")->isEnabled());
    // Gradle's 200,000 bytes come before Homebrew's 40,000, although Homebrew was written first.
    EXPECT_EQ(ids(view.rows()),
        (QStringList {
            ".gradle/caches", "Library/Caches/Homebrew", "Library/Caches/Yarn", "go/pkg/mod/cache" }))
        << "largest first; the two empty ones keep the catalog order";
    // An empty cache says so, shows no "0 bytes", can't be ticked and isn't counted.
    for (const CacheRow* row : view.rows().mid(2)) {
        EXPECT_TRUE(row->item().isEmpty()) << qPrintable(row->item().id());
        EXPECT_EQ(child<LineLabel>(*row, "rowNoteLabel")->text(),
            "Empty: nothing of this cache's own is left to clear.");
        EXPECT_FALSE(row->findChild<QCheckBox*>("rowCheckBox")->isEnabled());
        // An empty cache has no entry among the sizes at all, rather than an entry of 0.
        EXPECT_FALSE(session.cacheSizeByID().contains(row->item().id()));
    }
    const CacheRow* gradle = view.rows().first();
    EXPECT_EQ(
        gradle->sizeText(), ByteCountFormatter::string(session.cacheSizeByID().value(".gradle/caches")));
    EXPECT_EQ(gradle->pathText(), "~/.gradle/caches");
    EXPECT_EQ(
        gradle->tooltip(), "Dependency and build caches. Downloaded again and rebuilt on the next build.");
    for (const CacheRow* row : view.rows())
        EXPECT_FALSE(row->isTicked());
    saveScreenshot(view, "global-caches");
}

TEST_F(GlobalCachesViewTest, CheckboxFlipsTheTickAndTheClusterFollows)
{
    home.writeFile("Library/Caches/pip/wheels/wheel.whl", QByteArray(10'000, 'p'));
    listCaches();
    GlobalCachesView view(session);
    // value(0) gives a null pointer for an empty list, which the next line reports as a failure;
    // at(0) would abort the whole run.
    CacheRow* pip = view.rows().value(0);
    ASSERT_NE(pip, nullptr);
    auto* box = pip->findChild<QCheckBox*>("rowCheckBox");
    auto* button = child<QPushButton>(view, "moveToTrashButton");

    // The click travels from the box to the session and back to the row and the button, so all
    // three are checked against each other.
    box->click();
    EXPECT_TRUE(session.selectedCacheIDs().contains("Library/Caches/pip"));
    EXPECT_TRUE(pip->isTicked());
    EXPECT_EQ(button->text(), "Move 1 item to Trash");

    box->click();
    EXPECT_FALSE(session.selectedCacheIDs().contains("Library/Caches/pip"));
    EXPECT_FALSE(pip->isTicked());
    EXPECT_EQ(button->text(), "Move to Trash");
}

TEST_F(GlobalCachesViewTest, RescanUnticksButKeepsTheRowsAndTheirSizes)
{
    home.writeFile(".cargo/registry/index/x-0123456789abcdef/crate", QByteArray(8'000, 'c'));
    listCaches();
    GlobalCachesView view(session);
    CacheRow* cargo = view.rows().value(0);
    ASSERT_NE(cargo, nullptr);
    session.toggleCache(cargo->item());
    // Noted before the rescan, since the row must go on showing exactly this text while the new
    // size is being measured.
    const QString measured = cargo->sizeText();

    child<QToolButton>(view, "rescanCachesButton")->click();
    // No event loop turns between the click and these checks, so they see the page as it is right
    // after the start of the scan. The same row object has to remain, not a new one for the same
    // cache.
    EXPECT_EQ(view.rows().value(0), cargo);
    EXPECT_FALSE(cargo->isTicked());
    EXPECT_EQ(cargo->sizeText(), measured) << "the earlier size stays until the new one arrives";
    // Lets the scan finish before the test ends and its temporary home is taken away.
    ASSERT_TRUE(settle([this] { return !session.isCacheScanning(); }));
}

TEST_F(GlobalCachesViewTest, TrashedCachesLeaveTheList)
{
    home.writeFile(".m2/repository/org/apache/maven/a/1/a-1.pom", QByteArray(1'000, 'm'));
    // Maven keeps this record beside a downloaded file and names the repository it came from, here
    // central; for a file installed locally that name is empty.
    home.writeFile(".m2/repository/org/apache/maven/a/1/_remote.repositories", "a-1.pom>central=\n");
    home.writeFile(".npm/_cacache/index-v5/entry", QByteArray(1'000, 'n'));
    listCaches();
    GlobalCachesView view(session);
    ASSERT_EQ(view.rows().size(), 2);

    // Which of the two caches comes first does not matter: the test takes the first row, and after
    // that whichever one is left.
    session.toggleCache(view.rows().at(0)->item());
    session.trash(TrashScope::caches());
    ASSERT_TRUE(settle([this] { return !session.isTrashing(); }));
    ASSERT_EQ(view.rows().size(), 1);

    session.toggleCache(view.rows().at(0)->item());
    session.trash(TrashScope::caches());
    ASSERT_TRUE(settle([this] { return !session.isTrashing(); }));
    EXPECT_TRUE(view.rows().isEmpty());
    // This view is never shown, so isVisible would be false in any case; isVisibleTo asks whether
    // the card would appear if the view were.
    EXPECT_TRUE(child<QWidget>(view, "emptyCard")->isVisibleTo(&view));
}

TEST_F(GlobalCachesViewTest, CachesInTheirLinuxPlacesAreListedMeasuredAndTrashed)
{
    home.writeFile(".cache/pip/http/wheel.whl", QByteArray(30'000, 'p'));
    home.writeFile(".cache/yarn/v6/package.tgz", QByteArray(12'000, 'y'));
    listCaches();
    GlobalCachesView view(session);
    view.resize(900, 500);
    view.show();

    // The ids are the same as for the macOS places, wherever the folder was found; they serve as
    // keys for sizes and selection, while pathText names the real folder.
    ASSERT_EQ(ids(view.rows()), (QStringList { "Library/Caches/pip", "Library/Caches/Yarn" }));
    CacheRow* pip = view.rows().at(0);
    const CacheRow* yarn = view.rows().at(1);
    EXPECT_EQ(pip->pathText(), "~/.cache/pip");
    EXPECT_EQ(yarn->pathText(), "~/.cache/yarn");
    ASSERT_TRUE(session.cacheSizeByID().contains("Library/Caches/pip"));
    // Only a lower bound, because a size on disk comes in whole blocks and can exceed the 30,000
    // bytes written.
    EXPECT_GE(session.cacheSizeByID().value("Library/Caches/pip"), 30'000);
    EXPECT_EQ(
        pip->sizeText(), ByteCountFormatter::string(session.cacheSizeByID().value("Library/Caches/pip")));
    EXPECT_EQ(
        yarn->sizeText(), ByteCountFormatter::string(session.cacheSizeByID().value("Library/Caches/Yarn")));
    saveScreenshot(view, "global-caches-linux-places");

    pip->findChild<QCheckBox*>("rowCheckBox")->click();
    // Built while pip is still ticked, as the sheet lists what is selected and the removal below
    // empties the selection of it.
    const ConfirmTrashSheet sheet(session, TrashScope::caches(), &view);
    ASSERT_EQ(sheet.rows().size(), 1);
    EXPECT_EQ(sheet.rows().at(0).path, "~/.cache/pip") << "the review names the folder that will move";
    session.trash(TrashScope::caches());
    ASSERT_TRUE(settle([this] { return !session.isTrashing(); }));

    EXPECT_EQ(ids(view.rows()), QStringList { "Library/Caches/Yarn" });
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".cache/pip/http")));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".cache/pip"))) << "the tool's folder stays, emptied";
    // The entry inside the cache is what moved, so the Trash holds http and not pip.
    EXPECT_TRUE(QFileInfo::exists(home.dataHome() + "/Trash/files/http/wheel.whl"));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".cache/yarn/v6/package.tgz")));
}

// A program at work in the Yarn cache keeps it: the row is unticked and says the door's words, the footer and
// the page's figures leave it out, the next review does not offer it, and the toast counts only what the
// Trash holds. Ticked again by the user once the program is done, it goes.
TEST_F(GlobalCachesViewTest, ACacheTheDoorKeptIsUntickedSaysWhyAndLeavesTheFigures)
{
    home.writeFile(".cache/pip/http/wheel.whl", QByteArray(30'000, 'p'));
    home.writeFile(".cache/yarn/v6/npm-left-pad-1.3.0/package/index.js", QByteArray(12'000, 'y'));
    listCaches();
    GlobalCachesView view(session);
    SelectionFooter footer(session);
    ASSERT_EQ(ids(view.rows()), (QStringList { "Library/Caches/pip", "Library/Caches/Yarn" }));
    CacheRow* yarn = view.rows().at(1);
    for (CacheRow* row : view.rows())
        row->findChild<QCheckBox*>("rowCheckBox")->click();
    // Started after the listing and the ticks, so that the scan finds nothing amiss and only the
    // removal meets the program. Its working folder lies three levels inside the cache, which must
    // be enough to keep the entry above it.
    auto runner = std::make_unique<vellumtide::test::HoldingProcess>(
        QStringLiteral("yarn"), home.filePath(".cache/yarn/v6/npm-left-pad-1.3.0/package"));
    ASSERT_TRUE(runner->isRunning());
    // Measured before the removal, because afterwards the content is no longer there to be
    // measured.
    const qint64 pipBytes = vellumtide::test::contentBytes(home.filePath(".cache/pip"));

    session.trash(TrashScope::caches());
    ASSERT_TRUE(settle([this] { return !session.isTrashing(); }));

    // The words carry the program's name and its process number: for process 4711 they read "Not
    // moved: in use by yarn (process 4711)".
    const QString words = QStringLiteral("Not moved: in use by yarn (process %1)").arg(runner->pid());
    ASSERT_EQ(ids(view.rows()), QStringList { "Library/Caches/Yarn" });
    // The row must be the same object as before the removal, as the test goes on reading and
    // clicking it through this pointer.
    ASSERT_EQ(view.rows().first(), yarn);
    EXPECT_FALSE(yarn->isTicked());
    EXPECT_EQ(yarn->pathText(), "~/.cache/yarn · " + words);
    ASSERT_EQ(session.trashFailures().size(), 1);
    // The failure is about the entry that was held, not the cache as a whole, so the name joins
    // the cache's title and the entry v6.
    EXPECT_EQ(session.failureName(session.trashFailures().first().url), "Yarn cache/v6");
    EXPECT_EQ(session.cacheRefusal("Library/Caches/Yarn"), words);
    EXPECT_TRUE(session.selectedCaches(TrashScope::everything()).isEmpty()) << "the next review";
    EXPECT_TRUE(ConfirmTrashSheet(session, TrashScope::everything(), &view).rows().isEmpty());
    footer.refresh();
    EXPECT_TRUE(footer.isHidden()) << "nothing is selected";
    // Zero although Yarn's files are still on disk: pip is gone and a refused cache does not count
    // as something that can be cleared.
    EXPECT_EQ(session.totalCacheBytes(), 0);
    EXPECT_EQ(session.totalCacheBytesBesideProjects(), 0);
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + ByteCountFormatter::string(pipBytes));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".cache/yarn/v6/npm-left-pad-1.3.0/package/index.js")));

    // The program has to end before the next removal, which would otherwise refuse the entry
    // again.
    runner.reset();
    yarn->findChild<QCheckBox*>("rowCheckBox")->click(); // the user's own tick
    // No rescan comes in between: the user's tick alone brings the refused cache back into the
    // selection.
    EXPECT_EQ(session.selectedCaches(TrashScope::everything()).size(), 1);
    session.trash(TrashScope::caches());
    ASSERT_TRUE(settle([this] { return !session.isTrashing(); }));
    EXPECT_TRUE(session.trashFailures().isEmpty());
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(home.dataHome() + "/Trash/files/v6/npm-left-pad-1.3.0/package/index.js"));
}

// "Rescan caches" lists every cache afresh, but a program the door found at work in one still runs: its row
// keeps the door's words and stays out of the figures until that process has ended.
TEST_F(GlobalCachesViewTest, RescanCachesKeepsTheDoorsWordsWhileItsProgramRuns)
{
    home.writeFile(".cache/yarn/v6/npm-left-pad-1.3.0/package/index.js", QByteArray(12'000, 'y'));
    listCaches();
    GlobalCachesView view(session);
    ASSERT_EQ(ids(view.rows()), QStringList { "Library/Caches/Yarn" });
    view.rows().first()->findChild<QCheckBox*>("rowCheckBox")->click();
    auto runner = std::make_unique<vellumtide::test::HoldingProcess>(
        QStringLiteral("sleep"), home.filePath(".cache/yarn/v6/npm-left-pad-1.3.0/package"));
    ASSERT_TRUE(runner->isRunning());
    session.trash(TrashScope::caches());
    ASSERT_TRUE(settle([this] { return !session.isTrashing(); }));
    const QString words = QStringLiteral("Not moved: in use by sleep (process %1)").arg(runner->pid());
    ASSERT_EQ(session.cacheRefusal("Library/Caches/Yarn"), words);

    // Two rounds, because the second starts from words that were themselves carried over by a
    // rescan and not set by a removal.
    for (int rescan = 0; rescan < 2; ++rescan) {
        listCaches();
        ASSERT_EQ(view.rows().size(), 1);
        CacheRow* yarn = view.rows().first();
        EXPECT_EQ(yarn->pathText(), "~/.cache/yarn · " + words) << "rescan " << rescan;
        EXPECT_FALSE(yarn->isTicked());
        EXPECT_EQ(session.totalCacheBytes(), 0);
    }

    runner.reset();
    listCaches();
    // The refusal may be lifted only some time after the scan has ended, so it is waited for on
    // its own before the row and the total are read.
    ASSERT_TRUE(settle([this] { return !session.cacheRefusal("Library/Caches/Yarn"); }));
    ASSERT_EQ(view.rows().size(), 1);
    EXPECT_EQ(view.rows().first()->pathText(), "~/.cache/yarn");
    EXPECT_GE(session.totalCacheBytes(), 12'000) << "it counts again";
}

// A cache of several own entries, one of which a program works in: the rest goes, the busy one stays with
// the door's words. Once the program is done and the user ticks the cache again, the busy entry goes too;
// when the tool has filled its cache again and another page's removal lists the caches anew, its row and the
// figures hold no earlier answer of the door.
TEST_F(GlobalCachesViewTest, ACacheTheDoorKeptOnceLosesItsWordsWhenItIsCleared)
{
    // Two separate entries of one cache, index-v5 with 2,000 bytes and content-v2 with 20,000; the
    // program further down works in the second only.
    home.writeFile(".npm/_cacache/index-v5/aa/bb/entry", QByteArray(2'000, 'i'));
    home.writeFile(".npm/_cacache/content-v2/sha512/ab/cd/0123", QByteArray(20'000, 'n'));
    listCaches();
    GlobalCachesView view(session);
    ASSERT_EQ(ids(view.rows()), QStringList { ".npm/_cacache" });
    view.rows().first()->findChild<QCheckBox*>("rowCheckBox")->click();
    auto runner = std::make_unique<vellumtide::test::HoldingProcess>(
        QStringLiteral("npm"), home.filePath(".npm/_cacache/content-v2/sha512/ab/cd"));
    ASSERT_TRUE(runner->isRunning());

    session.trash(TrashScope::caches());
    ASSERT_TRUE(settle([this] { return !session.isTrashing(); }));
    const QString words = QStringLiteral("Not moved: in use by npm (process %1)").arg(runner->pid());
    ASSERT_EQ(view.rows().size(), 1);
    EXPECT_EQ(view.rows().first()->pathText(), "~/.npm/_cacache · " + words);
    // The refusal takes the whole cache out of the total, so the 20,000 bytes left in content-v2
    // do not show up here.
    EXPECT_EQ(session.totalCacheBytes(), 0);

    runner.reset();
    view.rows().first()->findChild<QCheckBox*>("rowCheckBox")->click();
    session.trash(TrashScope::caches());
    ASSERT_TRUE(settle([this] { return !session.isTrashing(); }));
    EXPECT_TRUE(session.trashFailures().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".npm/_cacache/content-v2")));

    // Fills the cache under the same entry name that was refused earlier, so that words still
    // remembered for it would show on the new row.
    home.writeFile(".npm/_cacache/content-v2/sha512/ef/01/4567", QByteArray(30'000, 'n'));
    session.listGlobalCachesAgain();
    ASSERT_TRUE(settle([this] { return !session.isCacheScanning(); }));
    ASSERT_EQ(view.rows().size(), 1);
    EXPECT_EQ(view.rows().first()->pathText(), "~/.npm/_cacache");
    EXPECT_GE(session.totalCacheBytes(), 30'000) << "it counts again";
}

// A cache left alone says where it leads and why in its row, can't be ticked, shows no size and counts
// in none of the page's figures, below the caches that can be cleared.
TEST_F(GlobalCachesViewTest, ACacheLeftAloneSaysWhyAndCanNotBeTicked)
{
    home.writeFile("data/stuff/thesis.tex", "keep");
    home.writeFile("data/stuff/Photos/beach.jpg", "jpg");
    // The cache's place is a link to a folder that holds nothing but the user's files, so clearing
    // it would take those.
    home.makeSymlink(".gradle/caches", home.filePath("data/stuff"));
    home.writeFile(".npm/_cacache/index-v5/entry", QByteArray(2'000, 'n'));
    listCaches();
    GlobalCachesView view(session);
    view.resize(900, 500);
    view.show();

    // The cache left alone has no size to sort by and comes last, even below one of a mere 2,000
    // bytes.
    ASSERT_EQ(ids(view.rows()), (QStringList { ".npm/_cacache", ".gradle/caches" }));
    CacheRow* gradle = view.rows().at(1);
    EXPECT_EQ(gradle->pathText(), QStringLiteral("~/.gradle/caches \u2192 ~/data/stuff"));
    EXPECT_EQ(child<LineLabel>(*gradle, "rowNoteLabel")->text(),
        "Left alone: ~/data/stuff holds nothing this cache's tool makes.");
    EXPECT_EQ(gradle->sizeText(), QString());
    auto* box = gradle->findChild<QCheckBox*>("rowCheckBox");
    EXPECT_FALSE(box->isEnabled());
    // Qt ignores a click on a disabled button, so this must change neither the row nor the
    // selection.
    box->click();
    EXPECT_FALSE(gradle->isTicked());
    EXPECT_TRUE(session.selectedCacheIDs().isEmpty());
    EXPECT_EQ(child<QPushButton>(view, "moveToTrashButton")->text(), "Move to Trash");
    // A cache with nothing to explain has no note label at all, not an empty one.
    EXPECT_EQ(view.rows().at(0)->findChild<LineLabel*>("rowNoteLabel"), nullptr);
    saveScreenshot(view, "global-caches-left-alone");
}

// The user's files among a cache's own entries are named on its row, which can still be ticked.
TEST_F(GlobalCachesViewTest, ACacheNamesWhatStaysWhenItIsCleared)
{
    home.writeFile(".gradle/caches/modules-2/files-2.1/guava.jar", "jar");
    // This name and the next begin like version numbers, yet neither may be taken for an entry of
    // the cache because of that.
    home.writeFile(".gradle/caches/2024.1 taxes.pdf", "%PDF");
    home.writeFile(".gradle/caches/2023.10 Photos/beach.jpg", "jpg");
    listCaches();
    GlobalCachesView view(session);
    ASSERT_EQ(view.rows().size(), 1);
    CacheRow* gradle = view.rows().first();
    // The names are listed in order, 2023.10 before 2024.1, although they were written the other
    // way round.
    EXPECT_EQ(child<LineLabel>(*gradle, "rowNoteLabel")->text(),
        "Stays: 2023.10 Photos and 2024.1 taxes.pdf (not this cache's own)");
    EXPECT_TRUE(gradle->findChild<QCheckBox*>("rowCheckBox")->isEnabled());
}

// Listing a linked cache of a hundred thousand folders never holds up the window: its event loop turns
// at least every 100 ms all along, or, on a machine too busy for that, far more often than once a listing
// (a listing on the window's thread would hold it for about the whole time).
TEST_F(GlobalCachesViewTest, ListingAHugeLinkedCacheLeavesTheWindowAnswering)
{
    const QString target = home.makeDir("bigdisk/gradle");
    home.makeDir("bigdisk/gradle/modules-2");
    const QString transforms = home.makeDir("bigdisk/gradle/transforms-3");
    // The names are hexadecimal numbers, from 0 to 1869f for the last folder, 99,999.
    for (int folder = 0; folder < 100'000; ++folder)
        ASSERT_TRUE(QDir(transforms).mkdir(QString::number(folder, 16)));
    home.makeSymlink(".gradle/caches", target);
    GlobalCachesView view(session);
    view.show();

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(5);
    // Each timeout measures the gap since the one before. A held event loop delays the next
    // timeout, so ticks at 5, 10 and 260 ms give a longest gap of 250 ms.
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    // Clock and timer start before the scan, so that time spent inside the call that starts it
    // counts as a gap too.
    clock.start();
    ticks.start();
    session.scanGlobalCaches();
    // The wait keeps the event loop turning, without which the timer would not fire. It allows two
    // minutes, far more than the default, for a listing of this size.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !session.isCacheScanning(); }, 120'000));
    ticks.stop();
    const qint64 whole = clock.elapsed();
    // Adds the stretch after the last tick, which no timeout has measured; a listing that held the
    // loop to the very end would otherwise go unnoticed.
    longest = std::max(longest, whole - last);

    ASSERT_EQ(view.rows().size(), 1);
    // A link does not by itself make a cache be left alone: this target holds folders that Gradle
    // makes.
    EXPECT_FALSE(view.rows().first()->item().isLeftAlone());
    // Of a listing that takes 1,000 ms, a hold of 150 ms passes, as four times that is 600; one of
    // 300 ms fails, as four times that is 1,200.
    EXPECT_TRUE(longest < 100 || longest * 4 < whole)
        << "the window's event loop was held for " << longest << " ms of " << whole << " ms";
}
