/*
 * Checks which ticked items and caches a trash run takes, what it reports and what state it leaves
 * in the session. The first tests query selections over scripted paths; the later ones work on
 * real folders in a fresh home. There the files are made first, since an item records the identity
 * of what lies at its path at that moment, and scripted events then hand the items to the session.
 * A test ticks, changes the disk if it needs to, runs the trash, waits for its future, and reads
 * the session, the toast and the Trash folder.
 */
#include "app/cleanup/ScanSessionFakes.h"

#include "base/ByteCountFormatter.h"
#include "scan/GlobalCacheClearing.h"
#include "scan/SizeCalculator.h"

#include "support/AllocatedBytes.h"
#include "support/GitRepoBuilder.h"
#include "support/NpmRecord.h"
#include "support/TempHome.h"
#include "support/TrashInfoReader.h"
#include "support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {
CleanableItem itemAt(
    const Project& project, const QString& url, CleanConfidence confidence = CleanConfidence::safe)
{
    CleanableItem item = makeItem(project, "x", confidence);
    item.url = url;
    item.name = url.section(u'/', -1);
    item.identity = FileIdentity::of(url); // as the walk records it
    return item;
}

// Keeps the order of the list, so comparing the result checks the order of the selection as well
// as its content.
QStringList urls(const QList<CleanableItem>& items)
{
    QStringList result;
    for (const CleanableItem& item : items)
        result.append(item.url);
    return result;
}
} // namespace

// ---- Selection queries over scripted results ----------------------------------------------------

TEST_F(ScanSessionTest, SelectedItemsDropWhatLiesInsideAnotherTickedItem)
{
    const Project p = makeProject("/p");
    // The inner folder is handed over before the one that holds it, so the result can't come right
    // merely by following the order of arrival. None of the five is toggled: safe items start
    // ticked.
    const CleanableItem inner = itemAt(p, "/p/node_modules/pkg/.cache");
    const CleanableItem outer = itemAt(p, "/p/node_modules");
    const CleanableItem build = itemAt(p, "/p/build");
    const CleanableItem buildTools = itemAt(p, "/p/build-tools");
    const CleanableItem twin = itemAt(p, "/p/build");
    scan("/",
        { Events::ProjectDiscovered { p },
            Events::ItemsClassified { p.id, { inner, outer, build, buildTools, twin } } });

    // The .cache folder goes with node_modules, while build-tools stays because it only shares its
    // first letters with build. The rest comes shortest path first: 8, 14 and 15 characters.
    EXPECT_EQ(urls(session.selectedItems(TrashScope::project(p.id))),
        (QStringList { "/p/build", "/p/build-tools", "/p/node_modules" }));
    EXPECT_EQ(session.selectedItems(TrashScope::project(p.id)).first().id, build.id)
        << "of two ticked items with one path, the first is kept";
    // A scope that matches nothing gives an empty list: no cache is listed here, and the random id
    // belongs to no project.
    EXPECT_TRUE(session.selectedItems(TrashScope::caches()).isEmpty());
    EXPECT_TRUE(session.selectedItems(TrashScope::project(QUuid::createUuid())).isEmpty());
}

TEST_F(ScanSessionTest, PathLengthsCountCharactersAsReadersSeeThem)
{
    const Project p = makeProject("/p");
    // The e and its combining accent are two code units but one visible character, so this path
    // has 6 units and 5 characters, and /p/ab has 5 of both. Counted as characters they tie and
    // keep their order of arrival; counted in units, or sorted by letter, the plain one would come
    // first.
    const CleanableItem accented = itemAt(p, QString::fromUtf8("/p/e\u0301e"));
    const CleanableItem plain = itemAt(p, "/p/ab");
    scan("/", { Events::ProjectDiscovered { p }, Events::ItemsClassified { p.id, { accented, plain } } });
    EXPECT_EQ(session.selectedItems(TrashScope::project(p.id)), (QList<CleanableItem> { accented, plain }));
}

TEST_F(ScanSessionTest, SumsCountUnmeasuredAsZeroAndReclaimableOnlySafeItems)
{
    const Project p = makeProject("/p");
    const Project q = makeProject("/q");
    const CleanableItem safe = itemAt(p, "/p/node_modules");
    const CleanableItem caution = itemAt(p, "/p/out", CleanConfidence::caution);
    const CleanableItem unmeasured = itemAt(q, "/q/target");
    scan("/",
        { Events::ProjectDiscovered { p }, Events::ProjectDiscovered { q },
            Events::ItemsClassified { p.id, { safe, caution } },
            Events::ItemsClassified { q.id, { unmeasured } }, Events::SizeUpdated { safe.id, 100 },
            Events::SizeUpdated { caution.id, 50 } });
    // A caution item starts unticked, so this ticks it and its 50 bytes join the 100 of the safe
    // one.
    session.toggleItem(caution);

    EXPECT_EQ(session.selectedBytes(TrashScope::everything()), 150);
    EXPECT_EQ(session.selectedBytes(TrashScope::project(q.id)), 0);
    // Reclaimable bytes go by confidence and not by ticks: the caution item is ticked now, yet its
    // 50 bytes stay out.
    EXPECT_EQ(session.reclaimableBytes(p.id), 100);
    EXPECT_EQ(session.reclaimableBytes(QUuid::createUuid()), 0);
    EXPECT_EQ(session.totalReclaimableBytes(), 100);
    // The project q counts as a place although its one ticked item has no size yet.
    EXPECT_EQ(session.selectedPlaceCount(), 2);
}

TEST_F(ScanSessionTest, APlaceIsNotCountedForAnItemInsideAnotherProjectsTickedFolder)
{
    const Project outer = makeProject("/w");
    const Project inner = makeProject("/w/vendor/lib", outer.id);
    scan("/",
        { Events::ProjectDiscovered { outer }, Events::ProjectDiscovered { inner },
            Events::ItemsClassified { outer.id, { itemAt(outer, "/w/vendor") } },
            Events::ItemsClassified { inner.id, { itemAt(inner, "/w/vendor/lib/node_modules") } } });
    // /w/vendor holds the inner project's node_modules, so one item is left after nested ones are
    // dropped, and it belongs to the outer project.
    EXPECT_EQ(session.selectedPlaceCount(), 1);
}

TEST_F(ScanSessionTest, NothingTickedMeansNoRun)
{
    QSignalSpy trashing(&session, &ScanSession::isTrashingChanged);
    QSignalSpy failures(&session, &ScanSession::trashFailuresChanged);
    // With nothing selected the call hands back a finished future before any state changes, so a
    // caller can wait on it as on a real run while neither signal fires.
    EXPECT_TRUE(session.trash(TrashScope::everything()).isFinished());
    EXPECT_EQ(trashing.count(), 0);
    EXPECT_EQ(failures.count(), 0);
    EXPECT_EQ(toasts.current(), std::nullopt);
}

// ---- Runs and caches over real files in a fresh home --------------------------------------------

class ScanSessionFilesTest : public ScanSessionTest {
protected:
    // Lays out web with ui nested in it, and api beside them. Each folder is written before itemAt
    // reads its identity, and the scan comes last because its events carry the finished items. The
    // safe items start ticked; webWhole, being reclonable, does not.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        root = home.makeDir("Code");
        web = makeProject(root + "/web");
        ui = makeProject(root + "/web/packages/ui", web.id);
        api = makeProject(root + "/api");
        // Packages are installed where a package.json asks for them.
        home.writeFile("Code/web/package.json", "{}\n");
        home.writeFile("Code/web/packages/ui/package.json", "{}\n");
        webModules = itemAt(web, folderWithFile("Code/web/node_modules", "dep"));
        webWhole = itemAt(web, web.url, CleanConfidence::reclonable);
        uiModules = itemAt(ui, folderWithFile("Code/web/packages/ui/node_modules", "dep"));
        home.writeFile("Code/api/Cargo.toml", "[package]\nname = \"api\"\n");
        apiTarget = itemAt(api, folderWithFile("Code/api/target", "debug/deps"));
        // Nothing is created at this path, so moving this item has to fail as no longer there.
        apiGone = itemAt(api, root + "/api/dist");
        // The link lies in the scanned Code folder but leads to Outside, a sibling of Code, so it
        // resolves out of the scan's root.
        apiEscape = itemAt(api, home.makeSymlink("Code/api/escape", home.makeDir("Outside")));
        scan(root, events());
    }

    // The sizes are made up and differ from the disk: webModules is told as 3000 while its file
    // alone has 10000 bytes, and apiGone has 11 though nothing is there. A test can thus tell a
    // scanned size from a measured one. webWhole and apiEscape get no size at all.
    std::vector<vellumtide::ScanEvent> events() const
    {
        return { Events::ProjectDiscovered { web }, Events::ProjectDiscovered { ui },
            Events::ProjectDiscovered { api }, Events::ItemsClassified { web.id, { webModules, webWhole } },
            Events::ItemsClassified { ui.id, { uiModules } },
            Events::ItemsClassified { api.id, { apiTarget, apiGone, apiEscape } },
            Events::SizeUpdated { webModules.id, 3000 }, Events::SizeUpdated { uiModules.id, 700 },
            Events::SizeUpdated { apiTarget.id, 5000 }, Events::SizeUpdated { apiGone.id, 11 } };
    }

    // The file lies `inside` the folder, where the tool that makes an item writes it: the Trash's door looks
    // again.
    QString folderWithFile(const QString& relative, const QString& inside = {})
    {
        // For Code/api/target with debug/deps inside, the file becomes
        // Code/api/target/debug/deps/file.bin, while the path returned is that of Code/api/target,
        // the folder an item stands for.
        home.writeFile(
            relative + (inside.isEmpty() ? QString() : '/' + inside) + "/file.bin", QByteArray(10000, 'x'));
        // npm names the package it installed in its record, written after it.
        if (relative.endsWith("/node_modules"))
            home.writeFile(relative + "/.package-lock.json", vellumtide::test::hiddenLockfile({ inside }));
        return home.filePath(relative);
    }

    // Lists the caches and waits for their measurement.
    void listCaches()
    {
        // The call returns while the listing still runs elsewhere, so reading the caches without
        // the wait below could find the old list.
        session.scanGlobalCaches();
        ASSERT_TRUE(settle([this] { return !session.isCacheScanning(); }));
    }

    // Looks a cache up by its catalog id, which need not be its place on disk: Library/Caches/pip
    // finds the one at .cache/pip. Empty if it is not listed, so a caller that dereferences the
    // result must know that it is.
    std::optional<GlobalCacheItem> cache(const QString& id) const
    {
        for (const GlobalCacheItem& item : session.globalCaches())
            if (item.id() == id) return item;
        return std::nullopt;
    }

    // Looks for a bare name in the files folder of the Trash. It shows that something of that name
    // went, not where it came from.
    bool inTrash(const QString& name) const
    {
        return QFileInfo::exists(home.dataHome() + "/Trash/files/" + name);
    }

    // Waits for the run's future. Sizes and git states that the run causes to be read again may
    // arrive later, which is why some tests settle once more afterwards. A failed ASSERT here
    // leaves this helper, not the calling test.
    void trashAndWait(const TrashScope& scope)
    {
        QFuture<void> run = session.trash(scope);
        ASSERT_TRUE(settle([&] { return run.isFinished(); }));
    }

    vellumtide::test::TempHome home;
    QString root;
    Project web, ui, api;
    CleanableItem webModules, webWhole, uiModules, apiTarget, apiGone, apiEscape;
};

TEST_F(ScanSessionFilesTest, CachesAreListedInCatalogOrderAndMeasured)
{
    // Cuts the path back to the cache's own folder: /index/x-0123456789abcdef has 25 characters,
    // which leaves .cargo/registry. On the next line /downloads has 10, which leaves
    // Library/Caches/Homebrew.
    const QString cargo = folderWithFile(".cargo/registry/index/x-0123456789abcdef").chopped(25);
    const QString brew = folderWithFile("Library/Caches/Homebrew/downloads").chopped(10);
    QSignalSpy listed(&session, &ScanSession::globalCachesChanged);

    session.scanGlobalCaches();
    session.scanGlobalCaches();
    EXPECT_TRUE(session.isCacheScanning());
    EXPECT_EQ(listed.count(), 0) << "listed off the window's thread";
    ASSERT_TRUE(settle([this] { return !session.isCacheScanning(); }));
    EXPECT_EQ(listed.count(), 1) << "a listing asked for while one runs is dropped";
    ASSERT_EQ(session.globalCaches().size(), 2);
    // Homebrew comes first although the cargo folder was made first: the catalog decides the
    // order, not the disk.
    EXPECT_EQ(session.globalCaches().at(0).entry.url, brew);
    EXPECT_EQ(session.globalCaches().at(1).entry.url, cargo);
    // Caches start unticked, unlike safe project items, so tests that clear one have to toggle it.
    EXPECT_TRUE(session.selectedCacheIDs().isEmpty());

    // A cache counts what clearing it frees: what its folder holds, not the folder, which stays.
    EXPECT_EQ(session.cacheSizeByID().value("Library/Caches/Homebrew"), vellumtide::test::contentBytes(brew));
    EXPECT_EQ(session.totalCacheBytes(),
        vellumtide::test::contentBytes(brew) + vellumtide::test::contentBytes(cargo));
}

TEST_F(ScanSessionFilesTest, ARelistingUnticksAndKeepsOldSizesUntilRemeasured)
{
    folderWithFile("Library/Caches/Homebrew/downloads");
    const QString cargo = folderWithFile(".cargo/registry/index/x-0123456789abcdef").chopped(25);
    listCaches();
    for (const GlobalCacheItem& item : session.globalCaches())
        session.toggleCache(item);
    ASSERT_EQ(session.selectedCacheIDs().size(), 2);
    // Remembered before the folder is deleted, to recognise the old value after the second
    // listing.
    const qint64 cargoSize = session.cacheSizeByID().value(".cargo/registry");
    ASSERT_GT(cargoSize, 0);
    ASSERT_TRUE(QDir(cargo).removeRecursively());

    session.scanGlobalCaches();
    // Read before the new listing has arrived: the ticks go as soon as one is asked for.
    EXPECT_TRUE(session.selectedCacheIDs().isEmpty());
    ASSERT_TRUE(settle([this] { return !session.isCacheScanning(); }));
    EXPECT_EQ(session.globalCaches().size(), 1);
    // The vanished cache has lost its row, but its size is still in the map. The total below adds
    // up listed caches, so this leftover doesn't count.
    EXPECT_EQ(session.cacheSizeByID().value(".cargo/registry"), cargoSize);
    EXPECT_EQ(session.totalCacheBytes(), session.cacheSizeByID().value("Library/Caches/Homebrew"));
}

TEST_F(ScanSessionFilesTest, ARunMovesWhatItCanAndKeepsTheFailures)
{
    folderWithFile("Library/Caches/Homebrew/downloads");
    listCaches();
    session.toggleCache(*cache("Library/Caches/Homebrew"));
    // Sizes are read before the run, because a cleared cache loses its entry in the map and a
    // moved folder can't be measured at its old path.
    const qint64 cacheBytes = session.cacheSizeByID().value("Library/Caches/Homebrew");
    // The items went as the disk held them then, not at the sizes the scan was told.
    const qint64 itemBytes
        = vellumtide::test::allocatedBytes(apiTarget.url) + vellumtide::test::allocatedBytes(webModules.url);
    // Unticks the nested project's folder, which started ticked; it has to be left in place and in
    // the list at the end.
    session.toggleItem(uiModules);
    // Shortest path first again: dist before the rest of api, webModules last. The names target
    // and escape are equally long, so those two keep the order in which they were classified.
    ASSERT_EQ(session.selectedItems(TrashScope::everything()),
        (QList<CleanableItem> { apiGone, apiTarget, apiEscape, webModules }));

    QFuture<void> run = session.trash(TrashScope::everything());
    // The run is marked as started before trash() returns, which is what lets the second call on
    // the next line be turned away.
    EXPECT_TRUE(session.isTrashing());
    EXPECT_TRUE(session.trash(TrashScope::everything()).isFinished()) << "a second run is dropped";
    ASSERT_TRUE(settle([&] { return run.isFinished(); }));

    EXPECT_FALSE(session.isTrashing());
    EXPECT_TRUE(inTrash("target"));
    EXPECT_TRUE(inTrash("downloads")) << "the cache's own entry goes, its folder stays";
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Library/Caches/Homebrew")));
    EXPECT_FALSE(QFileInfo::exists(apiTarget.url));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Outside"))) << "a link that leads outside stays";
    // The sum holds what was moved: the 11 bytes told for the missing dist folder are not in it.
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + ByteCountFormatter::string(itemBytes + cacheBytes));
    EXPECT_EQ(toasts.current()->style, ToastCenter::Toast::Style::success);
    // The failures come in the order of the selection, dist before escape.
    EXPECT_EQ(session.trashFailures(),
        (QList<TrashFailure> { { apiGone.url, "No longer exists" },
            { apiEscape.url, "Refused: resolves outside the scanned folder" } }));

    // What failed stays in the project's list, and what was moved is taken out of it.
    EXPECT_EQ(session.itemsByProject().value(api.id), (QList<CleanableItem> { apiGone, apiEscape }));
    EXPECT_FALSE(session.selectedItemIDs().contains(apiGone.id)) << "what failed is unticked, and says why";
    EXPECT_EQ(session.refusal(apiGone.id), "No longer exists");
    EXPECT_FALSE(session.sizeByItem().contains(apiTarget.id));
    EXPECT_TRUE(session.globalCaches().isEmpty());
    EXPECT_TRUE(session.selectedCacheIDs().isEmpty());
    EXPECT_FALSE(session.cacheSizeByID().contains("Library/Caches/Homebrew"));
    EXPECT_EQ(session.projects(), (QList<Project> { web, ui, api }));
    EXPECT_EQ(session.itemsByProject().value(web.id), QList<CleanableItem> { webWhole });
    EXPECT_EQ(session.itemsByProject().value(ui.id), QList<CleanableItem> { uiModules });
}

TEST_F(ScanSessionFilesTest, AWholeProjectIsMeasuredAgainOnceSomethingInsideItWent)
{
    std::vector<vellumtide::ScanEvent> measured = events();
    // The fixture leaves webWhole without a size, so this adds its real one; otherwise there would
    // be no earlier value to fall from.
    measured.push_back(Events::SizeUpdated { webWhole.id, SizeCalculator::size(web.url) });
    scan(root, measured);
    const qint64 before = session.sizeByItem().value(webWhole.id);
    ASSERT_GT(before, 0);
    ASSERT_TRUE(session.selectedItemIDs().contains(webModules.id))
        << "dependencies are ticked from the start";
    trashAndWait(TrashScope::project(web.id));
    ASSERT_TRUE(inTrash("node_modules"));

    // Measured by the test itself once node_modules has gone, so it has to be smaller than the
    // size before the run.
    const qint64 now = SizeCalculator::size(web.url);
    ASSERT_LT(now, before);
    // The new measurement is not part of the run's future, so it has to be waited for.
    EXPECT_TRUE(settle([&] { return session.sizeByItem().value(webWhole.id) == now; }))
        << "the re-clonable row shows what the disk holds now, not " << before;
    // The 5000 was made up and the file in it is larger, so a needless new measurement would show
    // here as another number.
    EXPECT_EQ(session.sizeByItem().value(apiTarget.id), 5000) << "an item that held nothing that went stays";
}

TEST_F(ScanSessionFilesTest, ACacheFolderSwappedSinceItWasListedStays)
{
    const QString brew = folderWithFile("Library/Caches/Homebrew/downloads").chopped(10);
    listCaches();
    session.toggleCache(*cache("Library/Caches/Homebrew"));
    // The listed folder moves aside and the write below creates a new one at the same path. The
    // path still fits, but the folder behind it is not the one the listing saw.
    ASSERT_TRUE(QDir().rename(brew, brew + "-listed"));
    home.writeFile("Library/Caches/Homebrew/another tool's.bin", "keep");

    trashAndWait(TrashScope::caches());

    EXPECT_EQ(session.trashFailures(),
        (QList<TrashFailure> { { brew, "Not moved: the folder changed since the scan" } }));
    // The refusal covers the whole cache: nothing of the new folder's content is taken either.
    EXPECT_TRUE(QFileInfo::exists(brew + "/another tool's.bin"));
    EXPECT_FALSE(inTrash("Homebrew"));
}

// A user who keeps a cache on another disk links its folder there: the data measured and cleared is
// the one the link leads to, and the link stays, so the tool goes on filling the cache where the user
// put it instead of on the home disk.
TEST_F(ScanSessionFilesTest, ALinkedCacheIsMeasuredWhereItLeadsAndClearingEmptiesThatFolderKeepingTheLink)
{
    const QString target = home.makeDir("bigdisk/npmcache");
    home.writeFile("bigdisk/npmcache/index-v5/aa/entry", QByteArray(9000, 'i'));
    home.writeFile("bigdisk/npmcache/content-v2/sha512/blob", QByteArray(20000, 'c'));
    // One file whose name has a leading dash, quotes, a shell substitution and a line break. It
    // has to pass through measuring, trashing and putting back as a plain name.
    home.writeFile("bigdisk/npmcache/tmp/-rf \"$(touch pwned)\" \n name", "hostile");
    home.writeFile("bigdisk/photos/keep.jpg", "a neighbour on the same disk");
    const QString link = home.makeSymlink(".npm/_cacache", target);
    // Taken over the whole disk folder, with the photos beside the cache, so the comparison after
    // putting everything back covers the neighbours as well.
    const QMap<QString, QByteArray> before = vellumtide::test::treeDigest(home.filePath("bigdisk"));
    listCaches();
    const std::optional<GlobalCacheItem> npm = cache(".npm/_cacache");
    ASSERT_TRUE(npm);
    EXPECT_EQ(npm->entry.shownPath, QStringLiteral("~/.npm/_cacache \u2192 ~/bigdisk/npmcache"));
    const qint64 measured = session.cacheSizeByID().value(".npm/_cacache");
    EXPECT_EQ(measured, vellumtide::test::contentBytes(target));
    // The two large files alone have 9000 + 20000 = 29000 bytes, so a measurement of the link
    // itself would fall far short.
    EXPECT_GE(measured, 29000);

    session.toggleCache(*npm);
    trashAndWait(TrashScope::caches());

    EXPECT_EQ(session.trashFailures(), QList<TrashFailure> {});
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the user's link stays";
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    // Hidden and System make leftover dot files and broken links count, which the default filter
    // of isEmpty would pass over.
    EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("bigdisk/photos/keep.jpg")));
    QStringList trashed;
    for (const vellumtide::test::TrashEntry& entry :
        vellumtide::test::readTrash(home.dataHome() + "/Trash")) {
        EXPECT_TRUE(entry.valid);
        // The Trash records where each entry really lay, under the link's target and not under the
        // link, so putting it back doesn't depend on the link.
        trashed << QString::fromUtf8(entry.originalPath);
    }
    trashed.sort();
    EXPECT_EQ(trashed, (QStringList { target + "/content-v2", target + "/index-v5", target + "/tmp" }));
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + ByteCountFormatter::string(measured));
    // A cache that was cleared completely is taken off the list.
    EXPECT_FALSE(cache(".npm/_cacache"));

    // Put back, the cache is where the link leads, as it was.
    EXPECT_EQ(vellumtide::test::putBackEverything(home.dataHome() + "/Trash"), QStringList());
    EXPECT_EQ(vellumtide::test::treeDigest(home.filePath("bigdisk")), before);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
}

// A linked cache that leads out of the home or to a folder holding the link itself is left alone from the
// listing on: never measured, never ticked. One turned elsewhere after the user saw where it led is refused
// when it is cleared, in a cache's words, and nothing moves.
TEST_F(ScanSessionFilesTest, ALinkedCacheThatCannotBeClearedStaysAndSaysWhereToClearIt)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // Resolved first, because the temporary path may itself run through a link and the words
    // checked below name the folder the cache's link finally leads to.
    const QString outsideFolder = QFileInfo(outside.path()).canonicalFilePath();
    QFile file(outsideFolder + "/registry.bin");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(12000, 'r'));
    file.close();
    const QString cargo = home.makeSymlink(".cargo/registry", outsideFolder);
    home.writeFile(".m2/settings.xml", "the user's own");
    // The link .m2/repository leads to .m2, the folder it lies in. Clearing that folder would take
    // the link itself and the user's settings.xml.
    const QString maven = home.makeSymlink(".m2/repository", home.filePath(".m2"));
    const QString gradleTarget = home.makeDir("bigdisk/gradle");
    home.writeFile("bigdisk/gradle/modules-2/cache.bin", "gradle");
    home.writeFile("bigdisk/documents/thesis.tex", "keep");
    // This link is in order when it is listed, so its cache alone is measured and can be ticked.
    const QString gradle = home.makeSymlink(".gradle/caches", gradleTarget);
    listCaches();
    EXPECT_EQ(cache(".cargo/registry")->entry.shownPath,
        QStringLiteral("~/.cargo/registry \u2192 ") + outsideFolder);
    EXPECT_EQ(cache(".cargo/registry")->entry.leftAlone,
        "Left alone: " + outsideFolder + " holds nothing this cache's tool makes.");
    EXPECT_EQ(cache(".m2/repository")->entry.leftAlone, "Left alone: ~/.m2 holds the cache's own link.");
    EXPECT_FALSE(session.cacheSizeByID().contains(".cargo/registry")) << "never measured as the cache";
    EXPECT_FALSE(session.cacheSizeByID().contains(".m2/repository"));
    // Toggles the three caches alike; the two left alone ignore it, and so the set below holds
    // Gradle's alone.
    for (const GlobalCacheItem& item : session.globalCaches())
        session.toggleCache(item);
    EXPECT_EQ(session.selectedCacheIDs(), QSet<QString> { ".gradle/caches" });
    EXPECT_EQ(session.totalCacheBytes(), session.cacheSizeByID().value(".gradle/caches"));
    // Turned to another folder after the user saw where it led.
    ASSERT_TRUE(QFile::remove(gradle));
    // QFile::link takes the target first and the link second, the other way round from
    // home.makeSymlink. The remove above took away the link and not the folder it led to.
    ASSERT_TRUE(QFile::link(home.filePath("bigdisk/documents"), gradle));

    trashAndWait(TrashScope::caches());

    // The failure carries the path of the link, as the catalog knows the cache, and not the folder
    // behind it.
    EXPECT_EQ(session.trashFailures(),
        (QList<TrashFailure> { { gradle, "Not moved: the folder changed since the scan" } }));
    EXPECT_EQ(session.failureName(gradle), "Gradle caches") << "the alert names the cache, not its folder";
    EXPECT_TRUE(QFileInfo::exists(outsideFolder + "/registry.bin"));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".m2/settings.xml")));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("bigdisk/documents/thesis.tex")));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("bigdisk/gradle/modules-2/cache.bin")));
    for (const QString& link : { cargo, maven, gradle })
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << qPrintable(link);
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/Trash/files")) << "nothing went to the Trash";
    // Neither being left alone nor being refused takes a cache off the list.
    EXPECT_EQ(session.globalCaches().size(), 3);
}

// A link named as the cache's own entry that leads out of the cache is named on the row and stays; the
// tool's entries go, and the toast counts only them.
TEST_F(ScanSessionFilesTest, ALinkLeadingOutOfACacheStaysWhileTheToolsEntriesGo)
{
    const QString target = home.makeDir("bigdisk/npmcache");
    home.writeFile("bigdisk/npmcache/content-v2/sha512/blob", QByteArray(40000, 'c'));
    home.writeFile("Outside/kept.bin", QByteArray(9000, 'k'));
    // The name tmp is one the npm cache uses itself, so the name can't tell this link from the
    // tool's entry; where it leads does.
    const QString escape = home.makeSymlink("bigdisk/npmcache/tmp", home.filePath("Outside"));
    home.makeSymlink(".npm/_cacache", target);
    listCaches();
    ASSERT_TRUE(cache(".npm/_cacache"));
    EXPECT_EQ(cache(".npm/_cacache")->entry.kept, "tmp (leads outside the cache's folder)");
    const qint64 before = session.cacheSizeByID().value(".npm/_cacache");
    // What stays is left out from the first measurement on: content-v2 counts, the 9000 bytes
    // behind the link do not.
    EXPECT_EQ(before, SizeCalculator::size(target + "/content-v2"));
    session.toggleCache(*cache(".npm/_cacache"));

    trashAndWait(TrashScope::caches());

    EXPECT_EQ(session.trashFailures(), QList<TrashFailure> {});
    EXPECT_TRUE(inTrash("content-v2"));
    EXPECT_TRUE(QFileInfo(escape).isSymLink());
    // The toast repeats the size measured before the run, since the link was not part of it.
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + ByteCountFormatter::string(before));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Outside/kept.bin")));
}

// A repository made inside an entry of pip's cache after the listing: that entry stays, named, the rest of
// the cache goes, the row stays with what is left rather than as cleared, and the toast counts what went.
TEST_F(ScanSessionFilesTest, ARepositoryMadeInACachesEntrySinceTheListingKeepsThatEntryNamed)
{
    home.writeFile(".cache/pip/http-v2/a/b/c/d/e/entry.body", QByteArray(30000, 'h'));
    home.writeFile(".cache/pip/wheels/ab/cd/pkg-1.0-py3-none-any.whl", QByteArray(20000, 'w'));
    listCaches();
    ASSERT_TRUE(cache("Library/Caches/pip"));
    // The failure and the sizes below are checked against the resolved path, so the expected ones
    // are built from it too.
    const QString pip = QFileInfo(home.filePath(".cache/pip")).canonicalFilePath();
    // Measured while it is still in place; after the run this entry lies in the Trash and the
    // toast has to name its size.
    const qint64 wheels = SizeCalculator::size(pip + "/wheels");
    session.toggleCache(*cache("Library/Caches/pip"));
    // Makes a real repository two levels down in the cache, after the listing and the tick. The
    // test needs git to be installed.
    ASSERT_EQ(QProcess::execute("git", { "init", "-q", pip + "/http-v2/work" }), 0);

    trashAndWait(TrashScope::caches());

    // The repository is at http-v2/work, but entries are moved whole, so all of http-v2 stays and
    // is named.
    EXPECT_EQ(session.trashFailures(),
        (QList<TrashFailure> { { pip + "/http-v2",
            "Not moved: it changed since the scan: holds the repository http-v2/work" } }));
    EXPECT_TRUE(inTrash("wheels"));
    EXPECT_TRUE(QFileInfo::exists(pip + "/http-v2/a/b/c/d/e/entry.body"));
    ASSERT_TRUE(cache("Library/Caches/pip")) << "not cleared";
    // The size now shown is that of the entry left behind, so the row doesn't go on promising the
    // bytes of wheels.
    EXPECT_EQ(session.cacheSizeByID().value("Library/Caches/pip"), SizeCalculator::size(pip + "/http-v2"));
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + ByteCountFormatter::string(wheels));
}

TEST_F(ScanSessionFilesTest, TrashingAWholeProjectDropsItAndTheProjectsInsideIt)
{
    // Selects the nested project on purpose: it disappears together with web, so the selection has
    // to move elsewhere.
    session.setSelection(SidebarSelection::project(ui.id));
    session.toggleItem(webWhole);
    // webModules is still ticked, but it lies inside the whole project and is dropped from the
    // selection.
    ASSERT_EQ(session.selectedItems(TrashScope::project(web.id)), QList<CleanableItem> { webWhole });
    trashAndWait(TrashScope::project(web.id));

    EXPECT_TRUE(inTrash("web"));
    // ui goes although the run's scope was web, because its folder lay inside the one that was
    // moved.
    EXPECT_EQ(session.projects(), QList<Project> { api });
    EXPECT_FALSE(session.itemsByProject().contains(ui.id));
    EXPECT_FALSE(session.gitDetailsByProject().contains(web.id));
    EXPECT_FALSE(session.selectedItemIDs().contains(uiModules.id));
    EXPECT_FALSE(session.sizeByItem().contains(uiModules.id));
    // Of the projects, api is the one left, and the sidebar selection falls to it.
    EXPECT_EQ(session.selection(), SidebarSelection::project(api.id));
    EXPECT_TRUE(session.selectedItemIDs().contains(apiTarget.id)) << "other scopes keep their ticks";
}

TEST_F(ScanSessionFilesTest, ARunWhereEverythingFailsShowsNoToast)
{
    // Unticks the one item of api that could be moved, which leaves the missing dist and the link
    // leading outside. Both fail, and no bytes are there to report.
    session.toggleItem(apiTarget);
    trashAndWait(TrashScope::project(api.id));
    EXPECT_EQ(toasts.current(), std::nullopt);
    EXPECT_EQ(session.trashFailures().size(), 2);
    EXPECT_EQ(
        session.itemsByProject().value(api.id), (QList<CleanableItem> { apiTarget, apiGone, apiEscape }));
    EXPECT_FALSE(session.isTrashing());
}

// The door's answer reaches the project's header: its git state is read again, so that it no longer says
// "fully synced" and the project is no longer offered whole.
TEST_F(ScanSessionFilesTest, AWholeProjectIsTestedAgainAndStaysWhileItHoldsWorkOfItsOwn)
{
    // Commits and pushes, so that the repository really is in step with its remote when the scan
    // says so.
    vellumtide::test::GitRepoBuilder repo;
    repo.write("package.json", "{}\n").commit().addBareRemote();
    repo.push();
    const QString url = root + "/clone";
    ASSERT_TRUE(QDir().rename(repo.path(), url));
    const Project clone = makeProject(url, std::nullopt, url);
    // Built after the rename, so the recorded identity is that of the folder at its new place.
    CleanableItem whole = itemAt(clone, url, CleanConfidence::reclonable);
    whole.kind = ArtifactKind::wholeProject;
    const std::vector<ScanEvent> events { Events::ProjectDiscovered { clone },
        Events::GitStatusUpdated { clone.id, detailsWith(GitStatus::fullySynced()) },
        Events::ItemsClassified { clone.id, { whole } } };
    scan(root, events);
    // An untracked file makes the scripted "fully synced" out of date; the session gets no event
    // about it, so the run has to find out by itself.
    home.writeFile("Code/clone/notes.txt", "written after the scan\n");

    session.toggleItem(whole);
    trashAndWait(TrashScope::project(clone.id));
    EXPECT_TRUE(QFileInfo::exists(url + "/notes.txt"));
    EXPECT_EQ(session.trashFailures(),
        (QList<TrashFailure> { { url, "No longer re-clonable: it has uncommitted changes" } }));
    EXPECT_EQ(toasts.current(), std::nullopt);
    EXPECT_FALSE(session.selectedItemIDs().contains(whole.id)) << "the next review does not offer it";
    // The git state is read again outside the run's future, hence the wait.
    ASSERT_TRUE(settle([&] { return !session.gitDetails(clone.id)->status.is<GitStatus::FullySynced>(); }));
    EXPECT_TRUE(session.gitDetails(clone.id)->status.isDirty()) << "the header says what the door found";
    EXPECT_EQ(session.itemsByProject().value(clone.id), QList<CleanableItem> {});

    ASSERT_TRUE(QFile::remove(url + "/notes.txt"));
    // The same events offer the same item once more, again unticked, so the toggle below ticks it.
    // With notes.txt gone the repository passes the test and the folder moves.
    scan(root, events); // found synced again, and offered whole
    session.toggleItem(whole);
    trashAndWait(TrashScope::project(clone.id));
    EXPECT_TRUE(inTrash("clone"));
    EXPECT_TRUE(session.trashFailures().isEmpty());
}

// A JavaScript action keeps its node_modules in git. Once the user took the folder anyway, the repository has
// deleted files: the page stops saying "fully synced" and offering the whole project as re-clonable.
TEST_F(ScanSessionFilesTest, RemovingWhatGitTracksReadsTheRepositoryAgain)
{
    vellumtide::test::GitRepoBuilder repo;
    // The file in node_modules is committed, so moving the folder leaves the repository with a
    // deleted tracked file.
    repo.write("package.json", "{}\n").write("node_modules/dep/index.js", "x\n").commit().addBareRemote();
    repo.push();
    const QString url = root + "/action";
    ASSERT_TRUE(QDir().rename(repo.path(), url));
    const Project action = makeProject(url, std::nullopt, url);
    // A layer nested in it, of its repository: a child row of the sidebar, which takes the repository's
    // state.
    const Project layer = makeProject(url + "/meta-acme", action.id, url);
    // Caution keeps it unticked at first. The test then ticks it as the user would.
    CleanableItem modules = itemAt(action, url + "/node_modules", CleanConfidence::caution);
    modules.note = QStringLiteral("git tracks 1 file in it");
    CleanableItem whole = itemAt(action, url, CleanConfidence::reclonable);
    whole.kind = ArtifactKind::wholeProject;
    scan(root,
        { Events::ProjectDiscovered { action }, Events::ProjectDiscovered { layer },
            Events::GitStatusUpdated { action.id, detailsWith(GitStatus::fullySynced()) },
            Events::GitStatusUpdated { layer.id, detailsWith(GitStatus::fullySynced()) },
            Events::ItemsClassified { action.id, { modules, whole } } });
    ASSERT_FALSE(session.selectedItemIDs().contains(modules.id)) << "never pre-ticked";

    session.toggleItem(modules);
    // Takes node_modules alone; the whole project was not ticked and disappears from the list
    // below because its repository is no longer in step.
    trashAndWait(TrashScope::project(action.id));

    ASSERT_TRUE(inTrash("node_modules"));
    ASSERT_TRUE(settle([&] { return !session.gitDetails(action.id)->status.is<GitStatus::FullySynced>(); }));
    EXPECT_TRUE(session.gitDetails(action.id)->status.isDirty());
    EXPECT_EQ(session.itemsByProject().value(action.id), QList<CleanableItem> {})
        << "the whole project is no longer offered";
    // The layer had nothing trashed itself and was told "fully synced" as well. It has to follow
    // its repository, or the two rows would contradict each other.
    EXPECT_EQ(session.gitDetails(layer.id), session.gitDetails(action.id))
        << "the nested project's row says so too";
}

// What the Trash did not move is unticked and keeps the door's words for its row, so that the next review
// does not offer it again; words about it name it by its project and its place there (of two folders named
// bin), or a cache's entry by the cache the user ticked.
TEST_F(ScanSessionFilesTest, WhatStaysIsUntickedSaysWhyAndIsNamedByItsPlace)
{
    // Two folders with the same name in one project: a failure named just bin would not say which
    // one stayed.
    const CleanableItem shopApi
        = itemAt(api, folderWithFile("Code/api/src/ShopApi/bin", "Debug"), CleanConfidence::caution);
    const CleanableItem shopWeb
        = itemAt(api, folderWithFile("Code/api/src/ShopWeb/bin", "Debug"), CleanConfidence::caution);
    scan(root,
        { Events::ProjectDiscovered { api }, Events::ItemsClassified { api.id, { shopApi, shopWeb } } });
    session.toggleItem(shopApi);
    session.toggleItem(shopWeb);
    // One folder vanishes after the scan and the other is still there, so the run has one failure
    // and one success.
    ASSERT_TRUE(QDir(shopApi.url).removeRecursively());

    trashAndWait(TrashScope::everything());

    ASSERT_EQ(session.trashFailures(), (QList<TrashFailure> { { shopApi.url, "No longer exists" } }));
    EXPECT_FALSE(session.selectedItemIDs().contains(shopApi.id));
    EXPECT_EQ(session.refusal(shopApi.id), "No longer exists");
    EXPECT_EQ(session.selectedItems(TrashScope::everything()), QList<CleanableItem> {})
        << "the next review offers nothing";
    // Made of the project's name and the path below it, without the folders above the project.
    EXPECT_EQ(session.failureName(shopApi.url), "api/src/ShopApi/bin");

    folderWithFile("Library/Caches/Yarn/v6/npm-a-1.0.0-0123456789abcdef0123456789abcdef01234567-integrity");
    listCaches();
    // No run has touched this cache: the name is worked out from the path and the listed caches,
    // not from a recorded failure.
    EXPECT_EQ(session.failureName(home.filePath("Library/Caches/Yarn")), "Yarn cache");
    EXPECT_EQ(session.failureName(home.filePath("Library/Caches/Yarn/v6")), "Yarn cache/v6")
        << "an entry that stayed while others may have gone";
}

namespace {

// Where a linked cache leads, made in the fixture's home: "~" is the home, "^" its parent. The words
// show the home as "~".
struct LeftAloneRun {
    // Becomes the name of the test case through caseName, so it has to differ from one row to the
    // next.
    std::string name;
    // The catalog's id, by which cache() finds the row; in these cases it has the same text as the
    // link.
    QString id;
    QString link; // relative to the home
    QString target;
    QString words; // where the row says the cache leads
};

// Inherits the file fixture, so the projects in ~/Code exist and have been scanned before a link
// is led there.
class LinkedCacheLeftAloneTest : public ScanSessionFilesTest,
                                 public ::testing::WithParamInterface<LeftAloneRun> { };

// Lets a cache's link lead to a place that must not be cleared, then tries in turn to measure,
// tick and trash it, and at last calls the clearing directly. The digest of the home has to be the
// same at the end.
TEST_P(LinkedCacheLeftAloneTest, IsRefusedInWordsNeverTickedCountedOrTrashed)
{
    const LeftAloneRun& param = GetParam();
    home.writeFile("Code/web/package.json", "{}\n");
    home.writeFile("Code/api/.git/HEAD", "ref: refs/heads/main\n");
    home.writeFile("Code/api/uncommitted.txt", "work of the day\n");
    home.writeFile("data/stuff/thesis.tex", "\\documentclass{article}\n");
    home.writeFile("data/stuff/Photos/beach.jpg", QByteArray(20000, 'j'));
    const QString parent = QFileInfo(QFileInfo(home.path()).canonicalFilePath()).path();
    // Takes the path by value, because replace() changes the string it is called on.
    const auto resolved = [&](QString path) {
        return path.replace("^", parent).replace("~", QFileInfo(home.path()).canonicalFilePath());
    };
    home.makeSymlink(param.link, resolved(param.target));
    // Taken after the link and the files are in place, so that any later difference comes from the
    // session or the clearing.
    const QMap<QString, QByteArray> before = vellumtide::test::treeDigest(home.path());

    listCaches();
    const std::optional<GlobalCacheItem> linked = cache(param.id);
    ASSERT_TRUE(linked);
    ASSERT_TRUE(linked->isLeftAlone());
    // The space at the end closes the path: words for a folder inside ~/Code would not match
    // "~/Code ". Here "^" is filled in but "~" is left, since the row shows the home that way.
    EXPECT_TRUE(
        linked->entry.leftAlone->startsWith("Left alone: " + QString(param.words).replace("^", parent) + " "))
        << qPrintable(*linked->entry.leftAlone);
    EXPECT_FALSE(session.cacheSizeByID().contains(param.id)) << "never measured as the cache";
    session.toggleCache(*linked);
    EXPECT_TRUE(session.selectedCacheIDs().isEmpty()) << "it can't be ticked";
    EXPECT_TRUE(session.selectedCaches(TrashScope::caches()).isEmpty());
    EXPECT_EQ(session.selectedBytes(TrashScope::caches()), 0);
    EXPECT_EQ(session.totalCacheBytes(), 0);
    EXPECT_TRUE(session.trash(TrashScope::caches()).isFinished()) << "nothing to run";

    // Asked all the same (a tick of an earlier listing), the clearing refuses on its own.
    const TrashOutcome outcome = GlobalCacheClearing::clear({ linked->entry }, home.path(), root);
    // Nothing is listed as moved, and the refusal repeats the very words the row shows.
    EXPECT_EQ(outcome, (TrashOutcome { {}, { { linked->entry.url, *linked->entry.leftAlone } } }));

    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/Trash")) << "the Trash stays empty";
    EXPECT_EQ(vellumtide::test::treeDigest(home.path()), before);
}

// Three places a link may lead to: the scanned projects, a folder of the user's files, and the
// parent of the home, which holds the home itself. GoogleTest accepts letters, digits and
// underscores in a case name, so the sentences pass through caseName.
INSTANTIATE_TEST_SUITE_P(Places, LinkedCacheLeftAloneTest,
    ::testing::Values(LeftAloneRun { "go module cache to the projects folder", "go/pkg/mod/cache",
                          "go/pkg/mod/cache", "~/Code", "~/Code" },
        LeftAloneRun { "gradle caches to a folder of the users files", ".gradle/caches", ".gradle/caches",
            "~/data/stuff", "~/data/stuff" },
        LeftAloneRun {
            "maven repository to the homes parent", ".m2/repository", ".m2/repository", "^", "^" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
