#include "app/shell/ShellFixture.h"
#include "overview/OverviewTile.h"
#include "overview/OverviewView.h"
#include "shell/SidebarRow.h"

#include "base/ByteCountFormatter.h"
#include "scan/SizeCalculator.h"
#include "support/AllocatedBytes.h"

#include <QDir>

using namespace mossgate;
using namespace mossgate::test;

namespace {

using vellumtide::ByteCountFormatter::string;

// The home as it was scanned when it could be a project: its artifacts `.gradle` and `.cache` hold the
// Gradle caches and pip's cache, each listed as a global cache as well.
class CachesInsideArtifacts : public ShellFixture {
protected:
    void SetUp() override
    {
        home.writeFile(".gradle/caches/modules-2/files-2.1/guava.jar", QByteArray(200'000, 'g'));
        home.writeFile(".gradle/wrapper/dists/gradle.zip", QByteArray(100'000, 'w'));
        home.writeFile(".cache/pip/http/a/b", QByteArray(50'000, 'p'));
        home.writeFile(".cache/thumbnails/t.png", QByteArray(10'000, 't'));
        const QString realHome = QDir(home.path()).canonicalPath();
        const vellumtide::Project project = makeProject(realHome);
        gradle = makeItem(project, ".gradle");
        cache = makeItem(project, ".cache");
        // Another folder is scanned, so that the caches are listed as the home's and not as the scan's.
        ScanSession& session = models->session();
        session.startScan(folder("Code"));
        using namespace vellumtide::ScanEvents;
        finishScan({ ProjectDiscovered { project }, ItemsClassified { project.id, { gradle, cache } },
            SizeUpdated { gradle.id, vellumtide::SizeCalculator::size(gradle.url) },
            SizeUpdated { cache.id, vellumtide::SizeCalculator::size(cache.url) } });
        session.scanGlobalCaches();
        ASSERT_TRUE(settle([&session] { return !session.isCacheScanning(); }));
        ASSERT_EQ(session.globalCaches().size(), 2);
        ASSERT_FALSE(session.globalCaches().at(0).isLeftAlone());
        ASSERT_FALSE(session.globalCaches().at(1).isLeftAlone());
    }

    qint64 artifacts() const
    {
        return vellumtide::test::allocatedBytes(gradle.url) + vellumtide::test::allocatedBytes(cache.url);
    }

    vellumtide::CleanableItem gradle;
    vellumtide::CleanableItem cache;
};

TEST_F(CachesInsideArtifacts, CountOnceInTheOverviewAndInTheSelection)
{
    ScanSession& session = models->session();
    EXPECT_EQ(session.totalReclaimableBytes(), artifacts());
    const qint64 caches = vellumtide::test::allocatedBytes(home.filePath(".gradle/caches/modules-2"))
        + vellumtide::test::allocatedBytes(home.filePath(".cache/pip/http"));
    // The caches' own page and its sidebar row count what clearing them frees.
    EXPECT_EQ(session.totalCacheBytes(), caches);
    EXPECT_EQ(SidebarRow::of(SidebarSelection::Kind::globalCaches, *models).bytes, caches);

    OverviewView page(session, models->simulators(), models->organize(), models->archives(),
        models->overview(), models->docker());
    QCoreApplication::processEvents();
    EXPECT_EQ(child<OverviewTile>(page, "Project artifacts")->content().value, string(artifacts()));
    const OverviewTile::Content cachesTile = child<OverviewTile>(page, "Global caches")->content();
    EXPECT_EQ(cachesTile.value, string(0));
    EXPECT_EQ(cachesTile.detail, "0 caches; their tools rebuild them when needed");
    qint64 known = 0;
    for (const DiskSegment& segment : page.segments())
        if (segment.name == "Project artifacts" || segment.name == "Global caches") known += segment.bytes;
    EXPECT_EQ(known, artifacts());

    // Ticked with the folders they lie in, the caches go with them and count there.
    for (const GlobalCacheItem& listed : session.globalCaches())
        session.toggleCache(listed);
    ASSERT_EQ(session.selectedCaches(TrashScope::everything()).size(), 2);
    EXPECT_EQ(session.selectedBytes(TrashScope::everything()), artifacts());
    EXPECT_EQ(session.selectedBytes(TrashScope::caches()), caches);
}

} // namespace
