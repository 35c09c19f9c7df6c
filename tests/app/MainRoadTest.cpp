/*
 * Takes a real workspace on disk through scan, review and trashing, using the real widgets and a
 * session fed with scripted scan events. SetUp writes the files first and then builds the Project
 * and CleanableItem values that the events carry, so ids and paths agree throughout. The test is
 * one long sequence: each stage starts from the rows, ticks, toast and Trash content that the
 * stage before it left behind, so its blocks can't be reordered.
 */
#include "CleanupViewTesting.h"

#include "CacheRow.h"
#include "ConfirmTrashSheet.h"
#include "GitLine.h"
#include "GlobalCachesView.h"
#include "LineLabel.h"
#include "ProjectDetailView.h"
#include "ScanProgressView.h"
#include "TrashActionCluster.h"

#include "base/ByteCountFormatter.h"
#include "base/GitInspector.h"
#include "base/SizeCalculator.h"

#include "support/GitRepoBuilder.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QPushButton>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {

// A real workspace scanned by a scripted engine that reports what the real parts find: git details
// from git itself, sizes from the size calculator. `api` is a fully synced repository with ignored
// node_modules and dist and a .cache of its own; `packages/web` is a repository nested in it with an
// uncommitted file and its own node_modules. The home holds a Yarn cache.
class MainRoadTest : public CleanupViewTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The ignore rules cover everything written into api after the push, the nested repository
        // under packages/ included. That keeps the work tree clean, which the "fully synced" entry
        // checked later depends on.
        api.write(".gitignore", "node_modules/\ndist/\n.cache/\npackages/\n")
            .write("package.json", "{}\n")
            .commit();
        api.addBareRemote();
        api.push();
        api.write("node_modules/left-pad/index.js", QByteArray(120'000, 'l'));
        api.write("dist/bundle.js", QByteArray(40'000, 'd'));
        api.write(".cache/babel.json", QByteArray(8'000, 'c'));
        web.write("package.json", "{}\n").commit();
        web.write("node_modules/react/index.js", QByteArray(60'000, 'r'));
        // This uncommitted file is what keeps web's node_modules from being ticked in advance,
        // although the item itself is marked safe.
        web.write("notes.txt", "not committed\n");
        home.writeFile("Library/Caches/Yarn/v6/pkg.tgz", QByteArray(30'000, 'y'));

        root = api.scratchPath();
        apiProject = project(api.path(), std::nullopt);
        // Needs the id of apiProject as its parent, so that one has to be built first.
        webProject = project(web.path(), apiProject.id);
        modules = item(apiProject, "node_modules", ArtifactKind::dependencies, CleanConfidence::safe);
        dist = item(apiProject, "dist", ArtifactKind::buildOutput, CleanConfidence::safe);
        cache = item(apiProject, ".cache", ArtifactKind::cache, CleanConfidence::caution);
        webModules = item(webProject, "node_modules", ArtifactKind::dependencies, CleanConfidence::safe);
    }

    // Each call creates a new id, so events have to carry the values stored in the fixture; a
    // second call for the same path would be a different project.
    static Project project(const QString& path, std::optional<QUuid> parent)
    {
        return { QUuid::createUuid(), QFileInfo(path).fileName(), path, { "package.json" }, path, parent };
    }
    static CleanableItem item(
        const Project& in, const QString& name, ArtifactKind kind, CleanConfidence confidence)
    {
        return { QUuid::createUuid(), in.id, in.url + u'/' + name, name, kind, confidence };
    }
    static GitDetails gitDetails(const Project& of)
    {
        // A failed inspection is recorded as a failure, but the helper still has to return
        // something: ASSERT macros can't be used in a function that returns a value.
        const GitInspection inspection = GitInspector::details(of.url);
        EXPECT_NE(inspection.details(), nullptr);
        return inspection.details() ? *inspection.details() : GitDetails::notARepo();
    }
    static ScanEvent sizeOf(const CleanableItem& item)
    {
        // Measures the files at the moment of the call, so it has to run while the item is still
        // in place.
        return Events::SizeUpdated { item.id, SizeCalculator::size(item.url) };
    }

    // Names in the home Trash.
    QStringList trashed() const
    {
        // Hidden is needed for a trashed .cache to show up. Ignoring case puts "Yarn" after
        // "node_modules"; by character code the capital Y would come first.
        return QDir(home.dataHome() + "/Trash/files")
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    }

    // Renders each row as name, tick and size text, for example "dist [x] …" while the size is
    // still unknown.
    static QStringList names(const QList<ItemRow*>& rows)
    {
        QStringList names;
        for (const ItemRow* row : rows)
            names.append(row->item().name + (row->isTicked() ? " [x] " : " [ ] ") + row->sizeText());
        return names;
    }

    // Opens the cluster's review sheet, checks what it lists and confirms; returns once it closed.
    void reviewAndConfirm(TrashActionCluster& cluster, const QStringList& listed, const QString& screenshot)
    {
        auto* button = child<QPushButton>(cluster, "moveToTrashButton");
        // A failed ASSERT leaves this helper only, and the calling test goes on with its own
        // checks.
        ASSERT_TRUE(button->isEnabled());
        button->click();
        // The QPointer turns null once the sheet is deleted, which is how the wait below notices
        // that it closed.
        QPointer<ConfirmTrashSheet> sheet = cluster.confirmSheet();
        ASSERT_TRUE(sheet);
        QStringList paths;
        for (const ConfirmTrashSheet::DoomedRow& row : sheet->rows())
            paths.append(row.path);
        EXPECT_EQ(paths, listed);
        if (!screenshot.isEmpty()) saveScreenshot(*sheet, screenshot);
        child<QPushButton>(*sheet, "sheetConfirmButton")->click();
        // Both conditions matter: callers look at the disk next, so the trashing has to be over as
        // well as the sheet gone.
        ASSERT_TRUE(settle([&] { return sheet.isNull() && !session.isTrashing(); }));
    }

    vellumtide::test::TempHome home;
    vellumtide::test::GitRepoBuilder api;
    // Built from api, so it has to stay declared after it.
    vellumtide::test::GitRepoBuilder web = api.nested("packages/web");
    QString root;
    Project apiProject, webProject;
    CleanableItem modules, dist, cache, webModules;
    // What a row shows in place of a size that hasn't been measured yet.
    const QString ellipsis = QString(QChar(0x2026));
};

} // namespace

TEST_F(MainRoadTest, ScanReviewAndTrashEndToEnd)
{
    QWidget window;
    window.resize(1000, 720);
    // The check for a visible empty card at the end needs this, as isVisible() is false while an
    // ancestor is hidden.
    window.show();

    // The scan: the bar counts projects while the page of the first one fills in.
    session.startScan(root);
    auto* progress = new ScanProgressView(session, &window);
    progress->setGeometry(0, 0, 1000, progress->sizeHint().height());
    // The projects are announced before the git details and items that refer to them by id. Two
    // discoveries give "2 projects found"; the two Progress events add nothing to that count.
    send({ Events::Progress { apiProject.url }, Events::ProjectDiscovered { apiProject },
        Events::ProjectDiscovered { webProject },
        Events::GitStatusUpdated { apiProject.id, gitDetails(apiProject) },
        Events::GitStatusUpdated { webProject.id, gitDetails(webProject) },
        Events::ItemsClassified { apiProject.id, { modules, dist, cache } },
        Events::ItemsClassified { webProject.id, { webModules } }, Events::Progress { web.path() } });
    EXPECT_EQ(child<LineLabel>(*progress, "scanCountLabel")->text(), "2 projects found");
    saveScreenshot(*progress, "main-road-progress");

    auto* page = new ProjectDetailView(session, agents, organize, destinations, apiProject, &window);
    page->setGeometry(0, progress->height(), 1000, 680);
    page->show();
    // No size has arrived yet, so every row ends in the ellipsis. The two safe items start ticked,
    // the caution one does not.
    EXPECT_EQ(names(page->itemRows()),
        (QStringList { "node_modules [x] " + ellipsis, "dist [x] " + ellipsis, ".cache [ ] " + ellipsis }));
    EXPECT_EQ(GitLine::entryText(page->gitLine()->entries().at(0)), "fully synced");
    EXPECT_EQ(GitLine::entryText(page->gitLine()->entries().at(1)), "main");

    // The sizes come in a different order from the rows, which must still read node_modules, dist,
    // .cache afterwards. ScanCompleted goes last because it ends the scan that the next line waits
    // for.
    engine.send(
        { sizeOf(dist), sizeOf(cache), sizeOf(modules), sizeOf(webModules), Events::ScanCompleted {} });
    ASSERT_TRUE(settle([this] { return !session.isScanning(); }));
    delete progress;
    const QStringList measured = names(page->itemRows());
    // Fatal, because the at() calls below need three rows.
    ASSERT_EQ(measured.size(), 3);
    // Sizes are whatever was measured on disk, so just the name and tick are compared; the missing
    // ellipsis below shows that every size came in.
    EXPECT_TRUE(measured.at(0).startsWith("node_modules [x] ")) << qPrintable(measured.join(", "));
    EXPECT_TRUE(measured.at(1).startsWith("dist [x] "));
    EXPECT_TRUE(measured.at(2).startsWith(".cache [ ] "));
    EXPECT_FALSE(measured.join("").contains(ellipsis));
    saveScreenshot(*page, "main-road-project");

    // Nothing is pre-selected in the nested repository with uncommitted work.
    ProjectDetailView webPage(session, agents, organize, destinations, webProject);
    EXPECT_FALSE(webPage.itemRows().at(0)->isTicked());
    EXPECT_NE(webPage.unsyncedCard(), nullptr);
    EXPECT_EQ(webPage.moveMenu(), nullptr);

    // Review and trash the project's ticked items.
    const qint64 freed = session.sizeByItem().value(modules.id) + session.sizeByItem().value(dist.id);
    // The sheet names paths from the scan root, hence "repo/dist", and lists dist before
    // node_modules, the reverse of the page.
    reviewAndConfirm(*page->trashCluster(), { "repo/dist", "repo/node_modules" }, "main-road-review");
    EXPECT_EQ(trashed(), (QStringList { "dist", "node_modules" }));
    EXPECT_FALSE(QFileInfo::exists(dist.url));
    EXPECT_TRUE(QFileInfo::exists(cache.url));
    // The nested repository has a node_modules too, and it must survive the trashing of the outer
    // one.
    EXPECT_TRUE(QFileInfo::exists(webModules.url));
    ASSERT_TRUE(toasts.current());
    // The amount is the sum of the two sizes read before the items were trashed.
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + ByteCountFormatter::string(freed));
    EXPECT_TRUE(session.trashFailures().isEmpty());
    ASSERT_EQ(page->itemRows().size(), 1);
    EXPECT_EQ(page->itemRows().at(0)->item().name, ".cache");
    // With the ticked rows gone and .cache unticked, the label is back to its plain text.
    EXPECT_EQ(child<QPushButton>(*page->trashCluster(), "moveToTrashButton")->text(), "Move to Trash");

    // A folder that went away meanwhile fails alone, in the session's failure list.
    page->itemRows().at(0)->findChild<QCheckBox*>("rowCheckBox")->click();
    // Removed after it was ticked and before the review, so the sheet still lists it and the
    // failure shows up only when it is moved.
    ASSERT_TRUE(QDir(cache.url).removeRecursively());
    // Clears the toast of the first trashing; otherwise the check below that none appeared would
    // see the old one.
    toasts.setCurrent(std::nullopt);
    reviewAndConfirm(*page->trashCluster(), { "repo/.cache" }, {});
    ASSERT_EQ(session.trashFailures().size(), 1);
    EXPECT_EQ(session.trashFailures().at(0).message, "No longer exists");
    EXPECT_FALSE(toasts.current()) << "nothing moved, nothing reclaimed";
    // The row of the item that failed stays on the page.
    EXPECT_EQ(page->itemRows().size(), 1);
    delete page;

    // The global caches: listed unticked, one ticked by hand, reviewed and trashed.
    session.scanGlobalCaches();
    ASSERT_TRUE(settle([this] { return !session.isCacheScanning(); }));
    auto* caches = new GlobalCachesView(session, &window);
    caches->setGeometry(0, 0, 1000, 720);
    caches->show();
    ASSERT_EQ(caches->rows().size(), 1);
    caches->rows().at(0)->findChild<QCheckBox*>("rowCheckBox")->click();
    saveScreenshot(*caches, "main-road-global-caches");
    reviewAndConfirm(
        *child<TrashActionCluster>(*caches, "TrashActionCluster"), { "~/Library/Caches/Yarn" }, {});
    // The list has grown by Yarn alone: the vanished .cache never reached the Trash.
    EXPECT_EQ(trashed(), (QStringList { "dist", "node_modules", "Yarn" }));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("Library/Caches/Yarn")));
    EXPECT_TRUE(caches->rows().isEmpty());
    EXPECT_TRUE(child<QWidget>(*caches, "emptyCard")->isVisible());
}
