/*
 * Tests the sheet that reviews what is about to go to the Trash, against real files in a temporary
 * home and a session fed with scan events. SetUp writes the files, reports two projects and their
 * items, scans the global caches and ticks them; a test then opens a sheet for a TrashScope and
 * reads its lists, labels and buttons by object name. Session and sheet stay connected, so ticking
 * an item or sending a size changes a sheet that is already open. Confirming starts a real trash
 * run, whose end is awaited with settle.
 */
#include "app/cleanup/CleanupViewTesting.h"

#include "cleanup/ConfirmTrashSheet.h"
#include "cleanup/ConfirmTrashSheetModel.h"
#include "widgets/LineLabel.h"

#include "base/ByteCountFormatter.h"
#include "support/AllocatedBytes.h"
#include "support/NpmRecord.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {

using Row = ConfirmTrashSheet::DoomedRow;
// Stands in the size column of a row that has not been measured.
const QString kEllipsis = QString(QChar(0x2026));

// Two projects and two global caches on disk in a fresh home, all ticked: app/node_modules measured,
// web/build not yet; the caches measured.
class ConfirmTrashSheetTest : public CleanupViewTest {
protected:
    // The order matters: the files must exist before FileIdentity::of reads them, a project is
    // reported before its items, and the cache scan must be over before globalCaches has anything
    // to tick.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        root = home.makeDir("projects");
        home.writeFile("projects/app/node_modules/left-pad/index.js", QByteArray(5000, 'x'));
        home.writeFile(
            "projects/app/node_modules/.package-lock.json", vellumtide::test::hiddenLockfile({ "left-pad" }));
        home.writeFile("projects/app/package.json", "{\"dependencies\":{\"left-pad\":\"1\"}}\n");
        home.makeDir("projects/web/build");
        home.writeFile("Library/Caches/Yarn/v6/archive.tgz", QByteArray(9000, 'y'));
        home.writeFile(".npm/_cacache/index-v5/aa/entry", QByteArray(3000, 'n'));
        app = makeProject(root + "/app");
        web = makeProject(root + "/web");
        modules = makeItem(app, "node_modules");
        build = makeItem(web, "build");
        // The kind decides the row's icon: build output gets hammer.fill where node_modules gets
        // shippingbox.fill.
        build.kind = ArtifactKind::buildOutput;
        for (CleanableItem* item : { &modules, &build })
            item->identity = FileIdentity::of(item->url); // as the walk records it
        // The build item gets no SizeUpdated, which leaves one row unmeasured. The 3'000'000 for
        // node_modules is far from the few kilobytes on disk, so a test can tell the reported size
        // from the one measured during removal.
        startScan(root,
            { Events::ProjectDiscovered { app }, Events::ProjectDiscovered { web },
                Events::ItemsClassified { app.id, { modules } },
                Events::ItemsClassified { web.id, { build } },
                Events::SizeUpdated { modules.id, 3'000'000 } });
        session.scanGlobalCaches();
        ASSERT_TRUE(settle([this] { return !session.isCacheScanning(); }));
        for (const GlobalCacheItem& cache : session.globalCaches())
            session.toggleCache(cache);
        // The sheets open over this window, and isVisible on their children is true only while
        // their ancestors are shown.
        window.resize(800, 600);
        window.show();
    }

    // The window is the sheet's parent and deletes one that a test leaves open. A sheet that
    // closes deletes itself later, so tests that close one hold it in a QPointer and wait for
    // null.
    ConfirmTrashSheet* open(const TrashScope& scope)
    {
        auto* sheet = new ConfirmTrashSheet(session, scope, &window);
        sheet->open();
        return sheet;
    }

    // The form in which a row carries an item's id: upper case, without braces.
    static QString id(const CleanableItem& item) { return item.id.toString(QUuid::WithoutBraces).toUpper(); }
    static QListView* list(const ConfirmTrashSheet& sheet) { return child<QListView>(sheet, "doomedList"); }
    // What the list's lines show, top to bottom.
    static QStringList shownPaths(const ConfirmTrashSheet& sheet)
    {
        // Read from the model rather than the screen, so lines scrolled out of view are included.
        QStringList paths;
        const QAbstractItemModel* lines = list(sheet)->model();
        for (int row = 0; row < lines->rowCount(); ++row)
            paths.append(lines->index(row, 0).data().toString());
        return paths;
    }
    static QString shownSize(const ConfirmTrashSheet& sheet, int row)
    {
        return list(sheet)->model()->index(row, 0).data(ConfirmTrashSheetModel::SizeTextRole).toString();
    }

    vellumtide::test::TempHome home;
    QWidget window;
    QString root;
    Project app, web;
    // Kept as they were sent to the session, so that tests can toggle, measure or classify the
    // same items again by their ids.
    CleanableItem modules, build;
};

// `scope` is a function because the table is built before SetUp has made the project whose id it
// needs. `name` goes unchanged into the test's name and the screenshot's, so it must hold only
// letters, digits and underscores.
struct ScopeCase {
    const char* name;
    TrashScope (*scope)(const Project& app);
    QStringList paths;
    QStringList icons;
};

class SheetScopes : public ConfirmTrashSheetTest, public testing::WithParamInterface<ScopeCase> { };

} // namespace

TEST_P(SheetScopes, ListItemsThenCachesOfTheScope)
{
    const ScopeCase& c = GetParam();
    ConfirmTrashSheet* sheet = open(c.scope(app));

    const QList<Row> rows = sheet->rows();
    QStringList paths, icons;
    for (const Row& row : rows) {
        paths.append(row.path);
        icons.append(row.icon);
    }
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(icons, c.icons);
    EXPECT_EQ(shownPaths(*sheet), c.paths);
    for (const Row& row : rows) {
        if (row.path == "app/node_modules") {
            EXPECT_EQ(row, (Row { id(modules), "shippingbox.fill", row.path, 3'000'000 }));
        } else if (row.path == "web/build") {
            EXPECT_EQ(row, (Row { id(build), "hammer.fill", row.path, std::nullopt }));
        } else {
            // A cache's id is its path below the home folder: "~/.npm/_cacache" without its first
            // two characters is ".npm/_cacache".
            EXPECT_EQ(row.id, row.path.mid(2));
            EXPECT_EQ(row.size, session.cacheSizeByID().value(row.id));
        }
    }
    saveScreenshot(*sheet, QStringLiteral("review-") + c.name);
}

// Items come before caches. Among the items, web/build precedes app/node_modules although app was
// reported first, so the expected order is not that of discovery.
INSTANTIATE_TEST_SUITE_P(Table, SheetScopes,
    testing::Values(ScopeCase { "project", [](const Project& app) { return TrashScope::project(app.id); },
                        { "app/node_modules" }, { "shippingbox.fill" } },
        ScopeCase { "caches", [](const Project&) { return TrashScope::caches(); },
            { "~/Library/Caches/Yarn", "~/.npm/_cacache" }, { "archivebox.fill", "archivebox.fill" } },
        ScopeCase { "everything", [](const Project&) { return TrashScope::everything(); },
            { "web/build", "app/node_modules", "~/Library/Caches/Yarn", "~/.npm/_cacache" },
            { "hammer.fill", "shippingbox.fill", "archivebox.fill", "archivebox.fill" } }),
    [](const testing::TestParamInfo<ScopeCase>& info) { return std::string(info.param.name); });

TEST_F(ConfirmTrashSheetTest, RowsAndTotalFollowSizesWhileOpen)
{
    ConfirmTrashSheet* sheet = open(TrashScope::project(web.id));
    auto* total = child<LineLabel>(*sheet, "sheetTotalLabel");
    // An unmeasured item shows the ellipsis in its row but counts as nothing in the total.
    EXPECT_EQ(shownSize(*sheet, 0), kEllipsis);
    EXPECT_EQ(total->text(), "0 bytes");

    send({ Events::SizeUpdated { build.id, 1'500'000 } });
    EXPECT_EQ(shownSize(*sheet, 0), "1.5 MB");
    EXPECT_EQ(total->text(), "1.5 MB");
}

TEST_F(ConfirmTrashSheetTest, ConfirmMovesTheScopeToTheTrashThenCloses)
{
    // The sheet deletes itself after the run, so a plain pointer would dangle; the QPointer turns
    // null and tells the test that it has closed.
    QPointer<ConfirmTrashSheet> sheet = open(TrashScope::project(app.id));
    auto* confirm = child<QPushButton>(*sheet, "sheetConfirmButton");
    EXPECT_EQ(confirm->text(), "Move to Trash");

    // What went is measured as it went, not at the size the scan was told.
    const QString went
        = ByteCountFormatter::string(vellumtide::test::allocatedBytes(root + "/app/node_modules"));
    // Stays empty if no run starts, which the assertion after the click catches. The widgets are
    // read inside the callback because their state during the run is gone afterwards.
    std::optional<std::tuple<QString, bool, bool>> during;
    whileTrashing(session, [&] {
        during = { confirm->text(), confirm->isEnabled(),
            child<QPushButton>(*sheet, "sheetCancelButton")->isEnabled() };
    });
    confirm->click();
    ASSERT_TRUE(during);
    EXPECT_EQ(std::get<0>(*during), "Moving…");
    EXPECT_FALSE(std::get<1>(*during));
    EXPECT_TRUE(std::get<2>(*during)) << "Cancel stays available";

    ASSERT_TRUE(settle([&] { return sheet.isNull(); }));
    EXPECT_FALSE(QFileInfo::exists(root + "/app/node_modules"));
    EXPECT_TRUE(QFileInfo::exists(root + "/web/build")) << "other scopes stay";
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + went);
}

TEST_F(ConfirmTrashSheetTest, ClosingDuringTheRunLetsTheRunFinish)
{
    QPointer<ConfirmTrashSheet> sheet = open(TrashScope::caches());
    bool closedDuringRun = false;
    whileTrashing(session, [&] {
        child<QPushButton>(*sheet, "sheetCancelButton")->click();
        // The sheet is read straight after Cancel was clicked on it, so closing may hide it at
        // once but must delete it only later.
        closedDuringRun = !sheet->isVisible();
    });
    child<QPushButton>(*sheet, "sheetConfirmButton")->click();
    EXPECT_TRUE(closedDuringRun);
    ASSERT_TRUE(settle([&] { return sheet.isNull(); }));

    // The sheet can be gone while the run still goes on, so the end of the run is awaited
    // separately before the disk is checked.
    ASSERT_TRUE(settle([this] { return !session.isTrashing(); }));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("Library/Caches/Yarn/v6")));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".npm/_cacache"))) << "a cache's folder stays, emptied";
    EXPECT_TRUE(session.globalCaches().isEmpty());
    ASSERT_TRUE(toasts.current());
    EXPECT_TRUE(toasts.current()->message.startsWith("Reclaimed "));
}

TEST_F(ConfirmTrashSheetTest, EmptyListStillShowsTheTotalAndClosesOnConfirm)
{
    // Unticks the only item of app, which leaves the scope empty.
    session.toggleItem(modules);
    QPointer<ConfirmTrashSheet> sheet = open(TrashScope::project(app.id));
    EXPECT_TRUE(sheet->rows().isEmpty());
    EXPECT_EQ(child<LineLabel>(*sheet, "sheetTotalLabel")->text(), "0 bytes");
    auto* confirm = child<QPushButton>(*sheet, "sheetConfirmButton");
    EXPECT_TRUE(confirm->isEnabled());

    confirm->click();
    ASSERT_TRUE(settle([&] { return sheet.isNull(); }));
    EXPECT_TRUE(QFileInfo::exists(root + "/app/node_modules"));
    // No toast, since nothing was moved: confirming an empty list only closes the sheet.
    EXPECT_FALSE(toasts.current());
}

TEST_F(ConfirmTrashSheetTest, LongListScrollsUnderAFixedTitleAndFooter)
{
    QList<CleanableItem> many;
    for (int i = 0; i < 40; ++i)
        many.append(makeItem(web, QStringLiteral("out-%1").arg(i)));
    // A new classification replaces the project's items, so web/build is gone from the list. That
    // leaves the 40 new items, app/node_modules and the two caches: 43 rows.
    send({ Events::ItemsClassified { web.id, many } });
    ConfirmTrashSheet* sheet = open(TrashScope::everything());
    ASSERT_EQ(sheet->rows().size(), 40 + 1 + 2);

    QListView* lines = list(*sheet);
    EXPECT_LE(lines->height(), 250);
    EXPECT_GT(lines->verticalScrollBar()->maximum(), 0) << "the lines below scroll into view";
    EXPECT_TRUE(child<QWidget>(*sheet, "sheetTitle")->isVisible());
    EXPECT_TRUE(child<QWidget>(*sheet, "sheetConfirmButton")->isVisible());
    EXPECT_EQ(sheet->width(), 560);
}

// What no rebuild gives back, ticked by the user, is listed apart from what a rebuild gives back, each line
// with its note.
TEST_F(ConfirmTrashSheetTest, WhatNoRebuildGivesBackIsListedApartWithItsNote)
{
    CleanableItem state = makeItem(web, "terraform.tfstate.d", CleanConfidence::ignoredButUnknown);
    // Long enough to wrap: a note says why the line may be the user's, and shows whole.
    state.note = QStringLiteral(
        "holds prod/, staging/ and dev/; among them prod/terraform.tfstate, an infrastructure state file, "
        "staging/terraform.tfstate and dev/terraform.tfstate.backup, infrastructure state files");
    CleanableItem output = makeItem(web, "output", CleanConfidence::caution);
    output.note = QStringLiteral("no tool of this project is known to make a folder called output");
    // The build item is sent again because this event replaces what web had; without it the main
    // list would be empty.
    send({ Events::ItemsClassified { web.id, { build, output, state } } });
    // Items of these two confidences do not start out ticked, so toggling ticks them. Toggling
    // them again at the end takes them out of the review.
    session.toggleItem(output);
    session.toggleItem(state);

    ConfirmTrashSheet* sheet = open(TrashScope::project(web.id));

    EXPECT_EQ(shownPaths(*sheet), QStringList { "web/build" });
    const QAbstractItemModel* apart = child<QListView>(*sheet, "apartList")->model();
    ASSERT_EQ(apart->rowCount(), 2);
    EXPECT_EQ(apart->index(0, 0).data().toString(), "web/output · " + output.note);
    EXPECT_EQ(apart->index(1, 0).data().toString(), "web/terraform.tfstate.d · " + state.note);
    EXPECT_TRUE(child<QWidget>(*sheet, "apartExplanation")->isVisible());
    EXPECT_TRUE(child<QWidget>(*sheet, "apartCard")->isVisible());
    const QListView* apartList = child<QListView>(*sheet, "apartList");
    // The hint grows with the wrapped text, so this fails if the long note is cut to one line.
    EXPECT_GT(apartList->sizeHintForRow(1), apartList->sizeHintForRow(0))
        << "the longer note takes more lines";
    // The card has to be at least as high as both rows together, or part of a note would be
    // hidden.
    EXPECT_GE(child<QWidget>(*sheet, "apartCard")->height(),
        apartList->sizeHintForRow(0) + apartList->sizeHintForRow(1))
        << "every line of every note shows";
    saveScreenshot(*sheet, QStringLiteral("review-apart"));

    session.toggleItem(output);
    session.toggleItem(state);
    EXPECT_FALSE(child<QWidget>(*sheet, "apartExplanation")->isVisible()) << "nothing apart, no words for it";
    EXPECT_FALSE(child<QWidget>(*sheet, "apartCard")->isVisible());
}

TEST_F(ConfirmTrashSheetTest, ItemOutsideTheScannedFolderShowsItsFullPath)
{
    ConfirmTrashSheet* sheet = open(TrashScope::everything());
    // A copy that the session never hears of: itemPath works from the item's url and the scanned
    // root alone.
    CleanableItem outside = modules;
    outside.url = "/elsewhere/app/node_modules";
    EXPECT_EQ(sheet->itemPath(outside), "/elsewhere/app/node_modules");
    EXPECT_EQ(sheet->itemPath(modules), "app/node_modules");
}

// With both lists long, the sheet is taller than a window may be: the lists give up height and scroll, and
// no sentence is laid over a line.
TEST_F(ConfirmTrashSheetTest, ItsSentencesStayClearOfBothLongLists)
{
    QList<CleanableItem> many;
    std::vector<ScanEvent> events;
    // Each pass adds one item for the main list and one for the list apart. The second also
    // carries an outside link, which brings up the broken links sentence, and a size with a shared
    // file, which brings up the note under the total.
    for (int i = 0; i < 30; ++i) {
        many.append(makeItem(web, QStringLiteral("out-%1").arg(i)));
        CleanableItem apart = makeItem(web, QStringLiteral("kept-%1").arg(i), CleanConfidence::caution);
        apart.note
            = QStringLiteral("no tool of this project is known to make a folder called kept-%1").arg(i);
        apart.linkedFrom = { home.filePath(QStringLiteral(".local/bin/tool-%1").arg(i)) };
        many.append(apart);
        // A file linked from outside: the sizes add up to more than moving them frees.
        events.push_back(
            Events::SizeUpdated { many.constLast().id, 8192, { { 1, quint64(i + 1), 2, 4096 } } });
    }
    // The classification goes ahead of the sizes, because a size names its item by id and the
    // session has to know the item first.
    events.insert(events.begin(), Events::ItemsClassified { web.id, many });
    send(events);
    // Only the caution items are toggled; the others are ticked already, and toggling would take
    // them out of the list.
    for (const CleanableItem& item : many)
        if (item.confidence == CleanConfidence::caution) session.toggleItem(item);
    ConfirmTrashSheet* sheet = open(TrashScope::project(web.id));

    // Gives a widget's rectangle in the sheet's coordinates. The widgets may have different
    // parents, and their own geometry could not be compared.
    const auto place = [sheet](const char* name) {
        const QWidget* widget = child<QWidget>(*sheet, name);
        EXPECT_TRUE(widget->isVisible()) << name;
        return QRect(widget->mapTo(sheet, QPoint(0, 0)), widget->size());
    };
    const QRect lists[] = { place("doomedCard"), place("apartCard") };
    for (const QRect& list : lists)
        EXPECT_GT(list.height(), 0);
    // Compares four sentences with both lists, so a sentence pushed over either card is caught by
    // name.
    for (const char* words : { "sheetExplanation", "apartExplanation", "brokenLinksLabel", "sheetTotalNote" })
        for (const QRect& list : lists)
            EXPECT_FALSE(place(words).intersects(list)) << words;
    // heightForWidth is the height the wrapped text needs at the label's present width; anything
    // less would cut off its last lines.
    EXPECT_GE(place("sheetTotalNote").height(),
        child<QLabel>(*sheet, "sheetTotalNote")->heightForWidth(place("sheetTotalNote").width()))
        << "the sentence shows whole";
    saveScreenshot(*sheet, QStringLiteral("review-both-long"));
}

// A ticked item that links from outside lead into (a dotfiles repository, a tool ~/.local/bin links to): the
// review names each link its removal would leave dangling, once, and says nothing where there is none.
TEST_F(ConfirmTrashSheetTest, NamesTheLinksTheRemovalWouldBreak)
{
    // The scan never pre-selects them.
    CleanableItem dotfiles = makeItem(app, "node_modules", CleanConfidence::caution);
    dotfiles.linkedFrom = { home.filePath(".bashrc"), home.filePath(".local/bin/tool") };
    CleanableItem inside = makeItem(app, "node_modules/left-pad", CleanConfidence::caution);
    inside.linkedFrom = { home.filePath(".local/bin/tool") };
    startScan(root,
        { Events::ProjectDiscovered { app }, Events::ItemsClassified { app.id, { dotfiles, inside } } });
    ConfirmTrashSheet* sheet = open(TrashScope::everything());
    const QLabel* links = child<QLabel>(*sheet, "brokenLinksLabel");
    EXPECT_FALSE(links->isVisible()) << "nothing ticked yet leads anywhere";

    // Both items are reached from ~/.local/bin/tool, so three recorded links must come out as two
    // names, with the home folder written as ~.
    session.toggleItem(dotfiles);
    session.toggleItem(inside);

    EXPECT_TRUE(links->isVisible());
    EXPECT_EQ(links->text(),
        "Links outside these items lead into them and will break: ~/.bashrc, ~/.local/bin/tool.");
}

// The review of a very large selection opens as fast as a small one: the lines are not widgets.
TEST_F(ConfirmTrashSheetTest, TenThousandItemsOpenAtOnceAndScrollToTheLast)
{
    QList<CleanableItem> many;
    for (int i = 0; i < 10'000; ++i)
        many.append(makeItem(web, QStringLiteral("out-%1").arg(i, 5, 10, QLatin1Char('0'))));
    send({ Events::ItemsClassified { web.id, many } });
    // Only the last item is measured. Its 2'000 bytes must therefore show both in row 9'999 and as
    // the whole total, since the other items add nothing.
    send({ Events::SizeUpdated { many.constLast().id, 2'000 } });

    ConfirmTrashSheet* sheet = open(TrashScope::project(web.id));
    ASSERT_EQ(shownPaths(*sheet).size(), 10'000);
    // A list that made a widget for each line would have thousands more here than the sheet with
    // two caches.
    EXPECT_EQ(
        sheet->findChildren<QWidget*>().size(), open(TrashScope::caches())->findChildren<QWidget*>().size())
        << "as many widgets as a sheet of two lines";

    QListView* lines = list(*sheet);
    lines->scrollToBottom();
    // Rows count from 0, so the last of 10'000 is 9'999. The rectangles are compared in the
    // viewport's coordinates, which is what visualRect returns.
    const QModelIndex last = lines->model()->index(9'999, 0);
    EXPECT_TRUE(lines->viewport()->rect().intersects(lines->visualRect(last)));
    EXPECT_EQ(last.data().toString(), "web/out-09999");
    EXPECT_EQ(shownSize(*sheet, 9'999), "2 KB");
    EXPECT_EQ(child<LineLabel>(*sheet, "sheetTotalLabel")->text(), "2 KB");
}
