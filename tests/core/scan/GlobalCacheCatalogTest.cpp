#include "scan/GlobalCacheCatalog.h"

#include "support/FixtureTree.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFileInfo>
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
    // No XDG variables, whatever the machine running the tests has set.
    QProcessEnvironment environment;

    QList<GlobalCacheEntry> entries() const { return GlobalCacheCatalog::entries(home, environment); }

    QStringList ids() const
    {
        QStringList found;
        for (const GlobalCacheEntry& entry : entries())
            found.append(entry.id);
        return found;
    }
};

TEST_F(GlobalCacheCatalogTest, EmptyHomeHasNoCaches)
{
    EXPECT_TRUE(entries().isEmpty());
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
    makeTree(home, { "Library/Caches/pip", ".cache/pip" });
    EXPECT_TRUE(ids().isEmpty());
}

TEST_F(GlobalCacheCatalogTest, EntryFieldsAreExact)
{
    makeTree(home, { "Library/Developer/Xcode/iOS DeviceSupport/" });
    const auto listed = entries();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0],
        (GlobalCacheEntry { "Library/Developer/Xcode/iOS DeviceSupport", "iOS device support",
            home + "/Library/Developer/Xcode/iOS DeviceSupport",
            "Debug symbols copied from connected iPhones. Recreated when a device reconnects.",
            "~/Library/Developer/Xcode/iOS DeviceSupport",
            FileIdentity::of(home + "/Library/Developer/Xcode/iOS DeviceSupport") }));
    EXPECT_EQ(entries(), listed);
}

TEST_F(GlobalCacheCatalogTest, AnEntryFoundInItsOwnPlaceKeepsTheTableIdNameAndDetail)
{
    makeTree(home, { ".cache/pip/" });
    const auto listed = entries();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0],
        (GlobalCacheEntry { "Library/Caches/pip", "pip cache", home + "/.cache/pip",
            "Downloaded wheels. Downloaded again on the next install.", "~/.cache/pip",
            FileIdentity::of(home + "/.cache/pip") }));
}

TEST_F(GlobalCacheCatalogTest, LinkedCachesAreListedWhereTheLinkIs)
{
    makeTree(home, { "elsewhere/registry/", "elsewhere/yarn/", ".cargo/", ".cache/" });
    makeSymlink(home + "/elsewhere/registry", home + "/.cargo/registry");
    makeSymlink(home + "/elsewhere/yarn", home + "/.cache/yarn");
    QStringList urls;
    for (const GlobalCacheEntry& entry : entries()) {
        urls.append(entry.url);
        EXPECT_EQ(entry.identity, FileIdentity::of(entry.url)) << "the link's own";
        EXPECT_EQ(entry.linkTarget, QFileInfo(entry.url).canonicalFilePath()) << "where its data is";
        EXPECT_TRUE(entry.shownPath.contains(QStringLiteral(" \u2192 ~/elsewhere/")))
            << qPrintable(entry.shownPath);
    }
    EXPECT_EQ(urls, (QStringList { home + "/.cache/yarn", home + "/.cargo/registry" }));
}

TEST_F(GlobalCacheCatalogTest, DanglingLinkIsNoCache)
{
    makeTree(home, { ".m2/", ".cache/" });
    makeSymlink(home + "/gone", home + "/.m2/repository");
    makeSymlink(home + "/gone", home + "/.cache/pip");
    EXPECT_TRUE(ids().isEmpty());
}

// A home and a folder beside it. In folders, variable values and shown paths, "@" stands for that
// other folder; a folder without it lies in the home, and "~" in a variable's value is the home.
struct PlacesCase {
    std::string name;
    QStringList folders;
    QString cacheHome; // XDG_CACHE_HOME; left unset when empty
    QString dataHome; // XDG_DATA_HOME; left unset when empty
    QStringList listed; // "<id> at <shown path>", in table order
};

class GlobalCachePlacesTest : public ::testing::TestWithParam<PlacesCase> { };

TEST_P(GlobalCachePlacesTest, ListsEachCacheOnceWhereItWasFound)
{
    const PlacesCase& param = GetParam();
    QTemporaryDir homeDir;
    QTemporaryDir otherDir;
    const QString home = QDir::cleanPath(homeDir.path());
    const QString other = QDir::cleanPath(otherDir.path());
    const auto resolve = [&](QString text) { return text.replace("@", other); };
    for (const QString& folder : param.folders)
        if (folder.startsWith("@/"))
            makeTree(other, { folder.mid(2) + "/" });
        else
            makeTree(home, { folder + "/" });
    QProcessEnvironment environment;
    const auto set = [&](const char* variable, const QString& value) {
        if (!value.isEmpty()) environment.insert(variable, resolve(value).replace("~", home));
    };
    set("XDG_CACHE_HOME", param.cacheHome);
    set("XDG_DATA_HOME", param.dataHome);

    QStringList listed;
    for (const GlobalCacheEntry& entry : GlobalCacheCatalog::entries(home, environment)) {
        listed.append(entry.id + " at " + entry.shownPath);
        EXPECT_EQ(
            entry.url, entry.shownPath.startsWith("~/") ? home + entry.shownPath.mid(1) : entry.shownPath);
    }
    QStringList expected;
    for (const QString& line : param.listed)
        expected.append(resolve(line));
    EXPECT_EQ(listed, expected);
}

INSTANTIATE_TEST_SUITE_P(Places, GlobalCachePlacesTest,
    ::testing::Values(
        PlacesCase { "OnlyTheTablePlaces",
            { "Library/Caches/pip", "Library/Caches/Yarn", "Library/pnpm/store", "Library/Caches/Homebrew" },
            {}, {},
            { "Library/Caches/Homebrew at ~/Library/Caches/Homebrew",
                "Library/Caches/Yarn at ~/Library/Caches/Yarn", "Library/Caches/pip at ~/Library/Caches/pip",
                "Library/pnpm/store at ~/Library/pnpm/store" } },
        PlacesCase { "OnlyTheToolsOwnPlaces",
            { ".cache/pip", ".cache/yarn", ".local/share/pnpm/store", ".cache/Homebrew" }, {}, {},
            { "Library/Caches/Homebrew at ~/.cache/Homebrew", "Library/Caches/Yarn at ~/.cache/yarn",
                "Library/Caches/pip at ~/.cache/pip", "Library/pnpm/store at ~/.local/share/pnpm/store" } },
        PlacesCase { "BothPlacesListTheTableOneOnce",
            { "Library/Caches/pip", ".cache/pip", "Library/pnpm/store", ".local/share/pnpm/store" }, {}, {},
            { "Library/Caches/pip at ~/Library/Caches/pip", "Library/pnpm/store at ~/Library/pnpm/store" } },
        PlacesCase { "NeitherPlace",
            { ".cache/npm", ".cache/pnpm/store", "Library/Caches/pip3", ".local/share/yarn" }, {}, {}, {} },
        PlacesCase { "SamePlaceOnBothSystemsAndNoOwnPlaceForXcode",
            { ".npm/_cacache", ".cache/CocoaPods", ".cache/DerivedData" }, {}, {},
            { ".npm/_cacache at ~/.npm/_cacache" } },
        PlacesCase { "CacheHomeInsideTheHome", { "xdg/cache/pip", ".cache/yarn" }, "~/xdg/cache", {},
            { "Library/Caches/pip at ~/xdg/cache/pip" } },
        PlacesCase { "CacheHomeOutsideTheHome", { "@/cache/Homebrew", ".cache/yarn" }, "@/cache", {},
            { "Library/Caches/Homebrew at @/cache/Homebrew" } },
        PlacesCase { "RelativeCacheHomeIsIgnored", { "xdg-cache/pip", ".cache/yarn" }, "xdg-cache", {},
            { "Library/Caches/Yarn at ~/.cache/yarn" } },
        PlacesCase { "DataHomeOutsideTheHome", { "@/data/pnpm/store", ".local/share/pnpm/store" }, {},
            "@/data", { "Library/pnpm/store at @/data/pnpm/store" } },
        PlacesCase { "RelativeDataHomeIsIgnored", { "data/pnpm/store", ".local/share/pnpm/store" }, {},
            "data", { "Library/pnpm/store at ~/.local/share/pnpm/store" } },
        PlacesCase { "CacheHomeLeavesTheDataHomeAlone", { "@/c/pip", ".local/share/pnpm/store" }, "@/c", {},
            { "Library/Caches/pip at @/c/pip", "Library/pnpm/store at ~/.local/share/pnpm/store" } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
