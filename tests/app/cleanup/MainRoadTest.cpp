/*
 * Walks one ScanSession through a whole cleanup, using the widgets a user would click and real
 * folders in a temporary home. The fixture builds the repositories and the cache, and the single
 * test then scans, trashes a project's ticked items, provokes a failed move and clears a global
 * cache. The steps build on each other: the session, the toasts and the Trash carry over, so later
 * expectations include what earlier steps moved. Each move goes through reviewAndConfirm, which
 * returns after the session has finished trashing.
 */
#include "app/cleanup/CleanupViewTesting.h"

#include "cleanup/CacheRow.h"
#include "cleanup/ConfirmTrashSheet.h"
#include "cleanup/GitLine.h"
#include "cleanup/GlobalCachesView.h"
#include "cleanup/ProjectDetailView.h"
#include "cleanup/ScanProgressView.h"
#include "cleanup/TrashActionCluster.h"
#include "widgets/LineLabel.h"

#include "base/ByteCountFormatter.h"
#include "scan/SizeCalculator.h"

#include "support/GitRepoBuilder.h"
#include "support/NpmRecord.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QPushButton>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;

namespace {

// A real workspace, scanned by the real engine: `repo` is a fully synced repository with ignored
// node_modules, dist and .cache and a committed build folder; `packages/web` is a repository nested
// in it (behind an ignored, unknown folder) with an uncommitted file and its own node_modules. The
// home holds a Yarn cache.
class MainRoadTest : public testing::Test {
protected:
    // The order makes the git states: `api` is committed and pushed before its ignored folders
    // appear, so it stays synced, while notes.txt arrives after the commit in `web` and leaves it
    // with uncommitted work.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        api.write(".gitignore", "node_modules/\ndist/\n.cache/\npackages/\n")
            .write("package.json",
                R"({ "scripts": { "build": "vite build" } })"
                "\n")
            .write("build/keep.txt", "kept in git\n")
            .commit();
        api.addBareRemote();
        api.push();
        // The sizes lie well apart so that largest-first order is stable: 120,000 bytes here, then
        // 40,000 in dist, 8,000 in .cache and a few in build.
        api.write("node_modules/left-pad/index.js", QByteArray(120'000, 'l'));
        api.write("node_modules/.package-lock.json", vellumtide::test::hiddenLockfile({ "left-pad" }));
        api.write("dist/bundle.js", QByteArray(40'000, 'd'));
        api.write(".cache/babel.json", QByteArray(8'000, 'c'));
        web.write("package.json", "{}\n").commit();
        web.write("node_modules/react/index.js", QByteArray(60'000, 'r'));
        web.write("node_modules/.package-lock.json", vellumtide::test::hiddenLockfile({ "react" }));
        web.write("notes.txt", "not committed\n");
        home.writeFile("Library/Caches/Yarn/v6/pkg.tgz", QByteArray(30'000, 'y'));
    }

    // The scanned project at `path`.
    Project project(const QString& path) const
    {
        for (const Project& project : session.projects())
            if (project.url == path || project.url == path + u'/') return project;
        // This failure does not stop the test; the caller goes on with a default Project.
        ADD_FAILURE() << "no project at " << qPrintable(path);
        return {};
    }

    // Names in the home Trash.
    QStringList trashed() const
    {
        // Without the Hidden flag .cache would be missing from the list. Sorting by name lets
        // callers compare against a fixed order.
        return QDir(home.dataHome() + "/Trash/files")
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    }

    // One line per row in page order, name, tick and size together, so a single comparison covers
    // all three: a ticked dist gives "dist [x] " and its size.
    static QStringList rows(const ProjectDetailView& page)
    {
        QStringList rows;
        for (const ItemRow* row : page.itemRows())
            rows.append(row->item().name + (row->isTicked() ? " [x] " : " [ ] ") + row->sizeText());
        return rows;
    }
    // Measures the folder as it is now, so call it while the path still exists.
    static QString sizeText(const QString& path)
    {
        return ByteCountFormatter::string(SizeCalculator::size(path));
    }

    // Opens the cluster's review sheet, checks what it lists and confirms; returns once it closed.
    void reviewAndConfirm(TrashActionCluster& cluster, const QStringList& listed, const QString& screenshot)
    {
        // An ASSERT that fails in here leaves just this helper; the test itself carries on with
        // its next line.
        auto* button = child<QPushButton>(cluster, "moveToTrashButton");
        ASSERT_TRUE(button->isEnabled());
        button->click();
        // The QPointer turns null once the sheet is destroyed, which is what the wait at the end
        // looks for; a plain pointer would dangle.
        QPointer<ConfirmTrashSheet> sheet = cluster.confirmSheet();
        ASSERT_TRUE(sheet);
        QStringList paths;
        for (const ConfirmTrashSheet::DoomedRow& row : sheet->rows())
            paths.append(row.path);
        EXPECT_EQ(paths, listed);
        if (!screenshot.isEmpty()) saveScreenshot(*sheet, screenshot);
        child<QPushButton>(*sheet, "sheetConfirmButton")->click();
        // Both conditions matter: the sheet may be gone while the move is still running, and
        // callers look at the disk straight afterwards.
        ASSERT_TRUE(settle([&] { return sheet.isNull() && !session.isTrashing(); }));
    }

    vellumtide::test::TempHome home;
    vellumtide::test::GitRepoBuilder api;
    // `web` is made from `api`, and the session and `organize` take `toasts`, so the declaration
    // order here is also the required construction order.
    vellumtide::test::GitRepoBuilder web = api.nested("packages/web");
    ToastCenter toasts;
    ScanSession session { toasts };
    AgentsModel agents;
    OrganizeModel organize { &toasts };
    DestinationsStore destinations;
};

} // namespace

TEST_F(MainRoadTest, ScanReviewAndTrashEndToEnd)
{
    QWidget window;
    window.resize(1000, 720);
    // The window must be shown, because isVisible on the empty card at the end is true only if its
    // ancestors are visible too.
    window.show();

    session.startScan(api.scratchPath());
    {
        ScanProgressView progress(session);
        progress.resize(1000, progress.sizeHint().height());
        EXPECT_EQ(child<LineLabel>(progress, "scanCountLabel")->text(), "0 projects found");
        saveScreenshot(progress, "main-road-progress");
    }
    ASSERT_TRUE(settle([this] { return !session.isScanning(); }));
    // The lookup compares strings, so the path is resolved through symlinks first.
    const Project repo = project(QFileInfo(api.path()).canonicalFilePath());
    const Project nested = project(QFileInfo(web.path()).canonicalFilePath());
    ASSERT_EQ(nested.parentProjectID, repo.id);

    // The project page: items largest first with their sizes, safe items ticked, git line.
    auto* page = new ProjectDetailView(session, agents, organize, destinations, repo, &window);
    page->setGeometry(window.rect());
    page->show();
    // Two rows start unticked: packages, which holds the nested repository with uncommitted work,
    // and build, whose content is committed.
    EXPECT_EQ(rows(*page),
        (QStringList { "packages [ ] " + sizeText(repo.url + "/packages"),
            "node_modules [x] " + sizeText(repo.url + "/node_modules"),
            "dist [x] " + sizeText(repo.url + "/dist"), ".cache [x] " + sizeText(repo.url + "/.cache"),
            "build [ ] " + sizeText(repo.url + "/build") }));
    EXPECT_EQ(GitLine::entryText(page->gitLine()->entries().at(0)), "fully synced");
    EXPECT_EQ(GitLine::entryText(page->gitLine()->entries().at(1)), "main");
    EXPECT_EQ(page->unsyncedCard(), nullptr);
    saveScreenshot(*page, "main-road-project");

    // Nothing is pre-selected in the nested repository with uncommitted work.
    ProjectDetailView webPage(session, agents, organize, destinations, nested);
    ASSERT_EQ(webPage.itemRows().size(), 1);
    EXPECT_FALSE(webPage.itemRows().at(0)->isTicked());
    EXPECT_NE(webPage.unsyncedCard(), nullptr);
    EXPECT_EQ(webPage.moveMenu(), nullptr);

    // Review and trash the project's ticked items.
    const qint64 freed = session.selectedBytes(TrashScope::project(repo.id));
    // The sheet has its own order, not the page's largest-first one: dist and .cache come before
    // node_modules.
    reviewAndConfirm(
        *page->trashCluster(), { "repo/dist", "repo/.cache", "repo/node_modules" }, "main-road-review");
    EXPECT_EQ(trashed(), (QStringList { ".cache", "dist", "node_modules" }));
    EXPECT_FALSE(QFileInfo::exists(repo.url + "/node_modules"));
    EXPECT_TRUE(QFileInfo::exists(repo.url + "/build/keep.txt"));
    // The nested node_modules shares its name with a trashed folder but belongs to another project
    // and was not ticked, so it must survive.
    EXPECT_TRUE(QFileInfo::exists(web.filePath("node_modules/react/index.js")));
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + ByteCountFormatter::string(freed));
    EXPECT_TRUE(session.trashFailures().isEmpty());
    EXPECT_EQ(rows(*page),
        (QStringList { "packages [ ] " + sizeText(repo.url + "/packages"),
            "build [ ] " + sizeText(repo.url + "/build") }));
    EXPECT_EQ(child<QPushButton>(*page->trashCluster(), "moveToTrashButton")->text(), "Move to Trash");

    // A folder that went away meanwhile fails alone, into the session's failure list.
    page->itemRows().at(1)->findChild<QCheckBox*>("rowCheckBox")->click();
    // Deleted behind the session's back after ticking, so the sheet still lists it and the move is
    // what finds it missing.
    ASSERT_TRUE(QDir(repo.url + "/build").removeRecursively());
    // Clears the "Reclaimed" toast of the first move, which would otherwise still be there for the
    // check below.
    toasts.setCurrent(std::nullopt);
    reviewAndConfirm(*page->trashCluster(), { "repo/build" }, {});
    ASSERT_EQ(session.trashFailures().size(), 1);
    EXPECT_EQ(session.trashFailures().at(0).message, "No longer exists");
    EXPECT_FALSE(toasts.current()) << "nothing moved, nothing reclaimed";
    // The failed item keeps its row, so packages and build are both still listed.
    EXPECT_EQ(page->itemRows().size(), 2);
    delete page;

    // The global caches: listed unticked, one ticked by hand, reviewed and trashed.
    session.scanGlobalCaches();
    ASSERT_TRUE(settle([this] { return !session.isCacheScanning(); }));
    auto* caches = new GlobalCachesView(session, &window);
    caches->setGeometry(window.rect());
    caches->show();
    ASSERT_EQ(caches->rows().size(), 1);
    EXPECT_FALSE(caches->rows().at(0)->isTicked());
    caches->rows().at(0)->findChild<QCheckBox*>("rowCheckBox")->click();
    saveScreenshot(*caches, "main-road-global-caches");
    reviewAndConfirm(
        *child<TrashActionCluster>(*caches, "TrashActionCluster"), { "~/Library/Caches/Yarn" }, {});
    // The sheet names the Yarn folder, but its child v6 is what lands in the Trash. The first
    // three names come from the project's move, and build is absent because its move failed.
    EXPECT_EQ(trashed(), (QStringList { ".cache", "dist", "node_modules", "v6" }));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("Library/Caches/Yarn/v6")));
    EXPECT_TRUE(caches->rows().isEmpty());
    EXPECT_TRUE(child<QWidget>(*caches, "emptyCard")->isVisible());
}
