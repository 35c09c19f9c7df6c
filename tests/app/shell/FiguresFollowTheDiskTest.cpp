/*
 * Checks that the figures in the sidebar, the pages and the overview's tile and legend agree with
 * one another and with the disk. Each test writes files into a fresh home, loads the models it
 * needs and then changes the disk, either directly or by a removal on one page. Loading and
 * removal run asynchronously, so a test waits with settle before it reads a figure. The figures
 * count what the application can free, which may be less than what lies on the disk.
 */
#include "aimodels/AIModelsModel.h"
#include "aimodels/AIModelsView.h"
#include "android/AndroidModel.h"
#include "app/shell/ShellFixture.h"
#include "overview/OverviewModel.h"
#include "shell/SidebarRow.h"
#include "widgets/LineLabel.h"

#include "aimodels/AIModelCatalog.h"
#include "base/ByteCountFormatter.h"

#include "support/HoldingProcess.h"

#include <QDir>
#include <QFile>

using namespace mossgate;
using namespace mossgate::test;
using Kind = SidebarSelection::Kind;

namespace {

// The models wired as at start-up over a fresh home: one page changes the disk, the others, the sidebar and
// the overview are read afterwards.
class FiguresFollowTheDiskTest : public ShellFixture {
protected:
    // Builds the row anew from the models at each call, so a result kept from before a change does
    // not follow it.
    SystemRow sidebar(Kind kind) const { return SidebarRow::of(kind, *models); }

    // Both conditions are needed. On a first load hasLoaded tells that there is a result at all;
    // on a reload it is already true from before, and only isLoading tells that the new reading
    // has ended.
    static bool loads(FeatureLoader& page)
    {
        page.load();
        return settle([&page] { return page.hasLoaded() && !page.isLoading(); });
    }
    bool measures()
    {
        models->overview().refresh();
        return settle([this] { return models->overview().hasLoaded() && !models->overview().isLoading(); });
    }
    // Gives 0 both when the area has no usage and when its usage is empty. Where the difference
    // matters, figureKnown tells it.
    qint64 overviewBytes(DevToolArea area) const
    {
        const std::optional<DevToolUsage> usage = models->overview().usage(area);
        return usage ? usage->totalBytes() : 0;
    }
    // A file of a package the SDK manager installed as a program, so that the package may be removed.
    void makeProgram(const QString& inHome) const
    {
        // Adds the execute bits to the permissions the file already has, so that reading and
        // writing stay as they were.
        ASSERT_TRUE(QFile::setPermissions(home.filePath(inHome),
            QFile::permissions(home.filePath(inHome)) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    }
    // What the overview's legend says of the area.
    qint64 legendBytes(DevToolArea area) const
    {
        // Adds up every entry of the area, so an area listed twice would show as a figure larger
        // than the tile's.
        qint64 bytes = 0;
        for (const DevToolUsage& usage : models->overview().homeVolumeTools())
            if (usage.area == area) bytes += usage.totalBytes();
        return bytes;
    }
};

TEST_F(FiguresFollowTheDiskTest, AReloadOfTheAIModelsPageMovesItsHeaderTheSidebarAndTheOverview)
{
    home.writeFile(".lmstudio/models/pub/merged/weights.gguf", QByteArray(300'000, 'w'));
    home.writeFile(".lmstudio/models/pub/small/weights.gguf", QByteArray(100'000, 'w'));
    AIModelsModel& ai = models->aiModels();
    // The overview is measured once, before the page loads. It is not refreshed again in this
    // test, so later changes in its figure come from the page's own loading.
    ASSERT_TRUE(measures());
    ASSERT_TRUE(loads(ai));
    AIModelsView page(ai);
    const auto header = [&page] {
        return page.findChild<QWidget*>("lmStudioFigure")->findChildren<LineLabel*>().first()->text();
    };
    const qint64 before = ai.sizeBytes(vellumtide::AIModelSource::lmStudio);
    EXPECT_EQ(sidebar(Kind::aiModels).bytes, before);
    EXPECT_EQ(overviewBytes(DevToolArea::aiModels), before);
    EXPECT_EQ(legendBytes(DevToolArea::aiModels), before) << "the legend says what the tile says";

    // Takes the 300,000 byte model away directly on the disk, leaving the 100,000 byte one. The
    // application learns of it only through the reload that follows.
    ASSERT_TRUE(QDir(home.filePath(".lmstudio/models/pub/merged")).removeRecursively());
    ASSERT_TRUE(loads(ai));

    const qint64 after = ai.sizeBytes(vellumtide::AIModelSource::lmStudio);
    // Without a real drop the checks below would also pass on figures that never moved.
    ASSERT_LT(after, before);
    EXPECT_EQ(header(), vellumtide::ByteCountFormatter::string(after));
    EXPECT_EQ(sidebar(Kind::aiModels).bytes, after);
    EXPECT_EQ(overviewBytes(DevToolArea::aiModels), after) << "without waiting for the overview's refresh";
    EXPECT_EQ(legendBytes(DevToolArea::aiModels), after);
}

// The sidebar, the tile and the legend say what the page's buttons free: no package Android Studio needs,
// and nothing before the page has said it, so no other figure shows first and jumps.
TEST_F(FiguresFollowTheDiskTest, TheAndroidFiguresAreWhatThePageCanFree)
{
    home.writeFile("Library/Android/sdk/build-tools/34.0.0/package.xml", "<sdk:repository/>\n");
    home.writeFile("Library/Android/sdk/build-tools/34.0.0/aapt2", QByteArray(10'000, 'a'));
    makeProgram("Library/Android/sdk/build-tools/34.0.0/aapt2");
    home.writeFile("Library/Android/sdk/platform-tools/package.xml", "<sdk:repository/>\n");
    home.writeFile("Library/Android/sdk/platform-tools/adb", QByteArray(40'000, 'b'));
    home.writeFile("Library/Android/sdk/licenses/android-sdk-license", QByteArray(20'000, 'l'));
    home.writeFile(".android/avd/Tablet.ini", "path.rel=avd/Tablet.avd\n");
    home.writeFile(".android/avd/Tablet.avd/userdata-qemu.img", QByteArray(30'000, 'u'));
    OverviewModel& overview = models->overview();
    ASSERT_TRUE(measures());
    // The overview has finished measuring, yet the Android figure stays unknown because its page
    // has not loaded. A size shown now would include packages that cannot be removed and would
    // have to be corrected later.
    EXPECT_FALSE(overview.figureKnown(DevToolArea::android));
    EXPECT_EQ(overviewBytes(DevToolArea::android), 0);
    EXPECT_EQ(sidebar(Kind::android).bytes, 0);
    ASSERT_TRUE(loads(models->android()));

    AndroidModel& android = models->android();
    const vellumtide::AndroidInventory& inventory = android.inventory();
    ASSERT_EQ(inventory.components.size(), 2);
    // Ticks everything the page allows, so that the selected bytes become the most it can free.
    // The figures elsewhere are then compared with this sum and not with a number written into the
    // test.
    for (const vellumtide::AndroidAVD& avd : inventory.avds)
        if (avd.isRemovable) android.toggle(AndroidModel::selectionID(avd));
    for (const vellumtide::AndroidComponent& component : inventory.components)
        if (component.isRemovable()) android.toggle(AndroidModel::selectionID(component));
    const qint64 freed = android.selectedBytes();
    ASSERT_EQ(android.selectedComponents().size(), 1) << "platform-tools stay";
    // platform-tools, with its 40,000 byte adb, is among the components but cannot be ticked, so
    // the sum must stay below the total.
    ASSERT_LT(freed, totalBytes(inventory.avds) + totalBytes(inventory.components));
    EXPECT_TRUE(overview.figureKnown(DevToolArea::android));
    EXPECT_EQ(sidebar(Kind::android).bytes, freed);
    EXPECT_EQ(overviewBytes(DevToolArea::android), freed);
    EXPECT_EQ(legendBytes(DevToolArea::android), freed);
}

TEST_F(FiguresFollowTheDiskTest, ARemovalOnOnePageBringsTheOtherPagesTheCachesAndTheOverviewToTheDisk)
{
    home.writeFile(".lmstudio/models/pub/small/weights.gguf", QByteArray(100'000, 'w'));
    home.writeFile(".gradle/caches/modules-2/files/lib.jar", QByteArray(100'000, 'j'));
    home.writeFile("Library/Android/sdk/build-tools/34.0.0/package.xml", "<sdk:repository/>\n");
    home.writeFile("Library/Android/sdk/build-tools/34.0.0/aapt2", QByteArray(10'000, 'a'));
    makeProgram("Library/Android/sdk/build-tools/34.0.0/aapt2");
    home.writeFile("Library/Android/sdk/platforms/android-34/package.xml", "<sdk:repository/>\n");
    ScanSession& session = models->session();
    session.scanGlobalCaches();
    // The session lists caches in the background, so both the listing and the end of the scan are
    // awaited before any figure is read.
    ASSERT_TRUE(settle([&] { return session.hasListedCaches() && !session.isCacheScanning(); }));
    AIModelsModel& ai = models->aiModels();
    ASSERT_TRUE(loads(ai));
    // The Android page has to be loaded before the removal, since the test is about a page that
    // already holds figures being read again.
    ASSERT_TRUE(loads(models->android()));
    ASSERT_EQ(ai.models().size(), 1);
    ASSERT_EQ(models->android().inventory().components.size(), 2);
    EXPECT_EQ(sidebar(Kind::globalCaches).subtitle, "1 cache");
    EXPECT_GT(sidebar(Kind::globalCaches).bytes, 0);

    // Changed behind the app's back: the next removal on any page reads them again.
    ASSERT_TRUE(QDir(home.filePath(".gradle")).removeRecursively());
    // Only the platforms package goes. The build-tools package stays, which is why one component
    // is expected further down.
    ASSERT_TRUE(QDir(home.filePath("Library/Android/sdk/platforms")).removeRecursively());
    ai.toggle(ai.models().first());
    const QFuture<void> removal = ai.removeSelected();
    ASSERT_TRUE(settle([&] { return removal.isFinished(); }));
    ASSERT_TRUE(ai.models().isEmpty());

    // The end of the removal does not mean that the other readings have ended too, so the caches
    // are awaited separately, and so is the Android inventory below.
    EXPECT_TRUE(settle([&] { return session.globalCaches().isEmpty() && !session.isCacheScanning(); }));
    EXPECT_EQ(sidebar(Kind::globalCaches).bytes, 0);
    EXPECT_EQ(sidebar(Kind::globalCaches).subtitle, "No caches found");
    EXPECT_TRUE(settle([&] { return models->android().inventory().components.size() == 1; }))
        << "the Android page, loaded before, reads the disk again";
    EXPECT_EQ(sidebar(Kind::android).subtitle, "0 emulators, 1 SDK package");
    // The one remaining package was made a program and can be removed, so here the figure equals
    // the total of the inventory.
    EXPECT_EQ(sidebar(Kind::android).bytes, totalBytes(models->android().inventory().components));
    EXPECT_EQ(sidebar(Kind::aiModels).bytes, 0);
    EXPECT_EQ(overviewBytes(DevToolArea::aiModels), 0);
}

// Only the page that removed prunes what went: the caches ticked on their page keep their ticks through an
// AI models removal, except a cache that has gone from the disk meanwhile.
TEST_F(FiguresFollowTheDiskTest, ARemovalOnAnotherPageKeepsTheCachesTicks)
{
    home.writeFile(".lmstudio/models/pub/small/weights.gguf", QByteArray(100'000, 'w'));
    home.writeFile(".gradle/caches/modules-2/files/lib.jar", QByteArray(100'000, 'j'));
    home.writeFile(".npm/_cacache/index-v5/aa/entry", QByteArray(30'000, 'n'));
    home.writeFile("Library/Caches/Yarn/v6/archive.tgz", QByteArray(90'000, 'y'));
    ScanSession& session = models->session();
    session.scanGlobalCaches();
    ASSERT_TRUE(settle([&] { return session.hasListedCaches() && !session.isCacheScanning(); }));
    ASSERT_EQ(session.globalCaches().size(), 3);
    QSet<QString> kept;
    for (const GlobalCacheItem& cache : session.globalCaches()) {
        session.toggleCache(cache);
        // Every cache is ticked, but the Yarn cache is left out of the expected set because its
        // folder is deleted before the removal.
        if (!cache.entry.url.contains("Yarn")) kept.insert(cache.id());
    }
    AIModelsModel& ai = models->aiModels();
    ASSERT_TRUE(loads(ai));
    ASSERT_EQ(ai.models().size(), 1);

    ASSERT_TRUE(QDir(home.filePath("Library/Caches/Yarn")).removeRecursively());
    ai.toggle(ai.models().first());
    const QFuture<void> removal = ai.removeSelected();
    ASSERT_TRUE(settle([&] { return removal.isFinished(); }));

    // Waiting for two entries shows that the caches were listed again after the removal: of the
    // three listed before, the deleted one has gone.
    ASSERT_TRUE(settle([&] { return session.globalCaches().size() == 2 && !session.isCacheScanning(); }));
    EXPECT_EQ(session.selectedCacheIDs(), kept);
    // The kept ids must also still lead to listed caches. Ids alone could outlive the entries they
    // belong to.
    EXPECT_EQ(session.selectedCaches(TrashScope::caches()).size(), 2);
}

// A program at work in the Yarn cache keeps it: the sidebar's figure of the caches, like the page's, counts
// only what may go, until the user ticks the cache again.
TEST_F(FiguresFollowTheDiskTest, ACacheTheDoorKeptLeavesTheSidebarsFigure)
{
    home.writeFile("Library/Caches/Yarn/v6/npm-left-pad-1.3.0/package/index.js", QByteArray(90'000, 'y'));
    ScanSession& session = models->session();
    session.scanGlobalCaches();
    ASSERT_TRUE(settle([&] { return session.hasListedCaches() && !session.isCacheScanning(); }));
    ASSERT_EQ(session.globalCaches().size(), 1);
    session.toggleCache(session.globalCaches().first());
    ASSERT_GT(sidebar(Kind::globalCaches).bytes, 0);
    // Lives until the end of the test, so the process is still at work in the folder while the
    // trashing is tried. That it runs is checked first, as the cache would otherwise simply go.
    const vellumtide::test::HoldingProcess yarn(
        QStringLiteral("yarn"), home.filePath("Library/Caches/Yarn/v6/npm-left-pad-1.3.0/package"));
    ASSERT_TRUE(yarn.isRunning());

    session.trash(TrashScope::caches());
    // Waits on the session's own state, because the future returned by trash is not kept.
    ASSERT_TRUE(settle([&] { return !session.isTrashing(); }));

    ASSERT_EQ(session.trashFailures().size(), 1);
    // The cache is still on the disk, but its tick was dropped with the failure, and the sidebar
    // counts ticked caches. Hence 0 here although 90,000 bytes remain.
    EXPECT_EQ(sidebar(Kind::globalCaches).bytes, 0);
    EXPECT_TRUE(session.selectedCacheIDs().isEmpty());
}

// Ollama's models on a computer without Ollama: no button frees them, so neither the sidebar nor the
// overview's tile and legend count them.
TEST_F(FiguresFollowTheDiskTest, OllamasModelsWithoutOllamaCountNowhere)
{
    // With an ollama program on the computer its models could be removed and would count, so the
    // expectation below would not hold there.
    if (vellumtide::AIModelCatalog::ollamaBinary()) GTEST_SKIP() << "this computer has an ollama of its own";
    home.writeFile(".lmstudio/models/pub/small/weights.gguf", QByteArray(100'000, 'w'));
    // The manifest names a blob as "sha256:" and its digest, while the blob's file name has a
    // hyphen in place of the colon. The 64 characters must be the same in both for the model to be
    // put together from its files.
    const QString config = "sha256:" + QString(64, u'b');
    const QString weights = "sha256:" + QString(64, u'a');
    home.writeFile(".ollama/models/blobs/sha256-" + QString(64, u'b'), QByteArray(4'000, 'c'));
    home.writeFile(".ollama/models/blobs/sha256-" + QString(64, u'a'), QByteArray(200'000, 'o'));
    home.writeFile(".ollama/models/manifests/registry.ollama.ai/library/llama3/latest",
        "{\"schemaVersion\":2,\"config\":{\"digest\":\"" + config.toUtf8() + "\"},\"layers\":[{\"digest\":\""
            + weights.toUtf8() + "\",\"size\":1}]}");
    AIModelsModel& ai = models->aiModels();
    ASSERT_TRUE(measures());
    ASSERT_TRUE(loads(ai));
    ASSERT_EQ(ai.models(vellumtide::AIModelSource::ollama).size(), 1);
    // The manifest gives the layer a size of 1, so a sum above 200,000 shows that the sizes come
    // from the blob files: 200,000 for the weights and 4,000 for the config.
    ASSERT_GT(ai.sizeBytes(vellumtide::AIModelSource::ollama), 200'000);

    // The page still lists the Ollama model and knows its size, but only the LM Studio part can be
    // freed, so all three figures must equal that part alone.
    const qint64 removable = ai.sizeBytes(vellumtide::AIModelSource::lmStudio);
    EXPECT_EQ(sidebar(Kind::aiModels).bytes, removable);
    EXPECT_EQ(overviewBytes(DevToolArea::aiModels), removable);
    EXPECT_EQ(legendBytes(DevToolArea::aiModels), removable);
}

} // namespace
