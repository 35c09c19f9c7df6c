#include "scan/GlobalCacheCatalog.h"

#include "support/FixtureTree.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using testsupport::makeSymlink;
using testsupport::makeTree;

namespace {

class GlobalCacheCatalogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString home = QDir::cleanPath(dir.path());

    QStringList ids() const
    {
        QStringList found;
        for (const GlobalCacheEntry& entry : GlobalCacheCatalog::entries(home))
            found.append(entry.id);
        return found;
    }
};

TEST_F(GlobalCacheCatalogTest, EmptyHomeHasNoCaches)
{
    EXPECT_TRUE(GlobalCacheCatalog::entries(home).isEmpty());
}

TEST_F(GlobalCacheCatalogTest, EveryCacheInTableOrder)
{
    const QStringList all { "Library/Developer/Xcode/DerivedData",
        "Library/Developer/Xcode/iOS DeviceSupport", "Library/Developer/Xcode/watchOS DeviceSupport",
        "Library/Developer/CoreSimulator/Caches", "Library/Caches/Homebrew", "Library/Caches/CocoaPods",
        "Library/Caches/Yarn", "Library/Caches/pip", "Library/pnpm/store", ".npm/_cacache", ".gradle/caches",
        ".cargo/registry", ".m2/repository", "go/pkg/mod/cache" };
    for (const QString& id : all)
        makeTree(home, { id + "/" });
    EXPECT_EQ(ids(), all);
}

TEST_F(GlobalCacheCatalogTest, TableOrderNotCreationOrder)
{
    makeTree(home, { ".cargo/registry/", "Library/Caches/Homebrew/" });
    EXPECT_EQ(ids(), (QStringList { "Library/Caches/Homebrew", ".cargo/registry" }));
}

TEST_F(GlobalCacheCatalogTest, RegularFileIsNoCache)
{
    makeTree(home, { "Library/Caches/pip" });
    EXPECT_TRUE(ids().isEmpty());
}

TEST_F(GlobalCacheCatalogTest, EntryFieldsAreExact)
{
    makeTree(home, { "Library/Developer/Xcode/iOS DeviceSupport/" });
    const auto entries = GlobalCacheCatalog::entries(home);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0],
        (GlobalCacheEntry { "Library/Developer/Xcode/iOS DeviceSupport", "iOS device support",
            home + "/Library/Developer/Xcode/iOS DeviceSupport",
            "Debug symbols copied from connected iPhones. Recreated when a device reconnects." }));
    EXPECT_EQ(GlobalCacheCatalog::entries(home), entries);
}

TEST_F(GlobalCacheCatalogTest, LinkedCacheIsListedAtItsTablePath)
{
    makeTree(home, { "elsewhere/registry/", ".cargo/" });
    makeSymlink(home + "/elsewhere/registry", home + "/.cargo/registry");
    const auto entries = GlobalCacheCatalog::entries(home);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].url, home + "/.cargo/registry");
}

TEST_F(GlobalCacheCatalogTest, DanglingLinkIsNoCache)
{
    makeTree(home, { ".m2/" });
    makeSymlink(home + "/gone", home + "/.m2/repository");
    EXPECT_TRUE(ids().isEmpty());
}

} // namespace
