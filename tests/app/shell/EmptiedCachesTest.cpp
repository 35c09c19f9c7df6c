// A cache whose folder holds nothing of its own any more (cleared, or never filled) is listed as empty: the sidebar neither counts it among the caches nor in its figure, and clearing the last
// full one leaves "Nothing to clear".

#include "app/shell/ShellFixture.h"
#include "cleanup/ScanSession.h"
#include "cleanup/TrashScope.h"
#include "shell/SidebarRow.h"

using namespace mossgate;
using namespace mossgate::test;

namespace {

using EmptiedCachesTest = ShellFixture;

TEST_F(EmptiedCachesTest, AreNeitherCountedNorTickedOnTheSidebar)
{
    home.writeFile(".gradle/caches/modules-2/files-2.1/lib.jar", QByteArray(100'000, 'j'));
    home.writeFile(".npm/_cacache/index-v5/aa/entry", QByteArray(20'000, 'n'));
    home.makeDir("Library/Caches/pip");
    home.writeFile(".cargo/registry/my-notes.md", "mine\n");
    ScanSession& session = models->session();
    const auto list = [&session] {
        session.scanGlobalCaches();
        return settle([&session] { return session.hasListedCaches() && !session.isCacheScanning(); });
    };
    const auto sidebar = [this] { return SidebarRow::of(SidebarSelection::Kind::globalCaches, *models); };
    ASSERT_TRUE(list());
    ASSERT_EQ(session.globalCaches().size(), 4);
    EXPECT_EQ(sidebar().subtitle, "2 caches");

    for (const GlobalCacheItem& cache : session.globalCaches())
        session.toggleCache(cache);
    EXPECT_EQ(session.selectedCacheIDs(), (QSet<QString> { ".gradle/caches", ".npm/_cacache" }));
    const auto freed = [&session](const QString& id) {
        const std::optional<vellumtide::FreedSpace::Alone> alone = session.cacheFreed(id);
        return alone ? alone->bytes : -1;
    };
    EXPECT_EQ(sidebar().bytes, freed(".gradle/caches") + freed(".npm/_cacache"));

    const QFuture<void> trashing = session.trash(TrashScope::caches());
    ASSERT_TRUE(settle([&trashing] { return trashing.isFinished(); }));
    ASSERT_TRUE(list());
    EXPECT_EQ(session.globalCaches().size(), 4) << "the emptied folders are still there";
    for (const GlobalCacheItem& cache : session.globalCaches())
        EXPECT_EQ(cache.isEmpty(), cache.id() != ".cargo/registry") << qPrintable(cache.id());
    EXPECT_EQ(sidebar().subtitle, "Nothing to clear");
    EXPECT_EQ(sidebar().bytes, 0);
}

} // namespace
