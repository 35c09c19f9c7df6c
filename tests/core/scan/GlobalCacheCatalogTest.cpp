/*
 * Checks how GlobalCacheCatalog::entries finds tool caches under a home, using real folders and
 * links in temporary directories. The plain tests lay out a tree with makeTree and makeSymlink and
 * compare the entries that come back, in table order. Two parameterized suites follow: one puts
 * caches at either of their possible places and moves them with XDG variables, the other settles
 * when a cache is left alone and in which words. The tree has to be complete before entries() is
 * called, because the catalogue reads the disk at that moment. The environment is passed in as a
 * value, so the tests don't touch the process's own.
 */
#include "scan/GlobalCacheCatalog.h"
#include "scan/ScannedFolders.h"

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
    // Must stay declared before home, whose initializer reads its path. googletest builds a new
    // fixture object for each test, so a test starts with an empty folder, which is removed with
    // the object.
    QTemporaryDir dir;
    QString home = QDir::cleanPath(dir.path());
    // No XDG variables, whatever the machine running the tests has set.
    QProcessEnvironment environment;

    // Lists afresh on each call, so a test can change the tree and ask again. No projects folder
    // is given here, which leaves that parameter at its default.
    QList<GlobalCacheEntry> entries() const { return GlobalCacheCatalog::entries(home, environment); }

    // Reduces the listing to ids but keeps its order, so comparing the result checks both which
    // caches are found and how they are sorted.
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

// Spells out all fourteen ids instead of reading them from the catalogue, so adding, removing or
// moving a row of the table must be matched here.
TEST_F(GlobalCacheCatalogTest, EveryCacheInTableOrder)
{
    const QStringList all { "Library/Developer/Xcode/DerivedData",
        "Library/Developer/Xcode/iOS DeviceSupport", "Library/Developer/Xcode/watchOS DeviceSupport",
        "Library/Developer/CoreSimulator/Caches", "Library/Caches/Homebrew", "Library/Caches/CocoaPods",
        "Library/Caches/Yarn", "Library/Caches/pip", "Library/pnpm/store", ".npm/_cacache", ".gradle/caches",
        ".cargo/registry", ".m2/repository", "go/pkg/mod/cache" };
    // The trailing slash makes makeTree create a folder. Without it the path would become a
    // regular file, which is not listed as a cache.
    for (const QString& id : all)
        makeTree(home, { id + "/" });
    // Compares whole lists, so a missing id, an extra one, a duplicate or a swapped pair fails
    // alike.
    EXPECT_EQ(ids(), all);
}

TEST_F(GlobalCacheCatalogTest, TableOrderNotCreationOrder)
{
    // The cargo folder is named first on purpose: the expected list has Homebrew first, so a
    // listing that merely followed creation order would fail.
    makeTree(home, { ".cargo/registry/", "Library/Caches/Homebrew/" });
    EXPECT_EQ(ids(), (QStringList { "Library/Caches/Homebrew", ".cargo/registry" }));
}

TEST_F(GlobalCacheCatalogTest, RegularFileIsNoCache)
{
    // No trailing slash, so both are files. They occupy the two places where pip's cache is looked
    // for, which shows that a file is passed over at the second place as well as the first.
    makeTree(home, { "Library/Caches/pip", ".cache/pip" });
    EXPECT_TRUE(ids().isEmpty());
}

TEST_F(GlobalCacheCatalogTest, EntryFieldsAreExact)
{
    makeTree(home, { "Library/Developer/Xcode/iOS DeviceSupport/" });
    // Kept in a variable so that the same listing can be checked field by field and then compared
    // with a second one at the end.
    const auto listed = entries();
    // An ASSERT and not an EXPECT, because the next check indexes the first element and must not
    // run on an empty list.
    ASSERT_EQ(listed.size(), 1);
    // The values are id, name, url, detail, shown path and identity, in that order. The url is the
    // full path, while the shown path writes the home as "~". The space in the folder name has to
    // survive unescaped in both.
    EXPECT_EQ(listed[0],
        (GlobalCacheEntry { "Library/Developer/Xcode/iOS DeviceSupport", "iOS device support",
            home + "/Library/Developer/Xcode/iOS DeviceSupport",
            "Debug symbols copied from connected iPhones. Recreated when a device reconnects.",
            "~/Library/Developer/Xcode/iOS DeviceSupport",
            FileIdentity::of(home + "/Library/Developer/Xcode/iOS DeviceSupport") }));
    // Listing an unchanged tree twice must give equal entries, identity included, so an entry held
    // from an earlier listing can be compared with a new one.
    EXPECT_EQ(entries(), listed);
}

TEST_F(GlobalCacheCatalogTest, AnEntryFoundInItsOwnPlaceKeepsTheTableIdNameAndDetail)
{
    makeTree(home, { ".cache/pip/" });
    const auto listed = entries();
    ASSERT_EQ(listed.size(), 1);
    // Only the url, the shown path and the identity follow the folder that was found. The id
    // remains Library/Caches/pip although nothing exists at that path, so code that needs the
    // location must use the url and not build it from the id.
    EXPECT_EQ(listed[0],
        (GlobalCacheEntry { "Library/Caches/pip", "pip cache", home + "/.cache/pip",
            "Downloaded wheels. Downloaded again on the next install.", "~/.cache/pip",
            FileIdentity::of(home + "/.cache/pip") }));
}

TEST_F(GlobalCacheCatalogTest, LinkedCachesAreListedWhereTheLinkIs)
{
    // The real folders lie in "elsewhere", outside every place the catalogue looks in, so they can
    // be found only through the links. The folders that hold the links must exist before the links
    // are made.
    makeTree(home, { "elsewhere/registry/", "elsewhere/yarn/", ".cargo/", ".cache/" });
    makeSymlink(home + "/elsewhere/registry", home + "/.cargo/registry");
    makeSymlink(home + "/elsewhere/yarn", home + "/.cache/yarn");
    QStringList urls;
    for (const GlobalCacheEntry& entry : entries()) {
        urls.append(entry.url);
        // The identity is taken of the path where the link is, while linkTarget below carries the
        // resolved path. The two fields therefore describe different things as soon as a cache is
        // linked.
        EXPECT_EQ(entry.identity, FileIdentity::of(entry.url)) << "the link's own";
        EXPECT_EQ(entry.linkTarget, QFileInfo(entry.url).canonicalFilePath()) << "where its data is";
        // The shown path of a linked cache has both ends, for example "~/.cache/yarn →
        // ~/elsewhere/yarn", with the home shortened on the target's side too.
        EXPECT_TRUE(entry.shownPath.contains(QStringLiteral(" \u2192 ~/elsewhere/")))
            << qPrintable(entry.shownPath);
    }
    // Also guards the loop above, whose checks would pass without running if nothing were listed.
    // Yarn comes before cargo, as in the table, though its link was made second.
    EXPECT_EQ(urls, (QStringList { home + "/.cache/yarn", home + "/.cargo/registry" }));
}

TEST_F(GlobalCacheCatalogTest, DanglingLinkIsNoCache)
{
    makeTree(home, { ".m2/", ".cache/" });
    // Nothing is ever created at "gone", so both links lead nowhere. One stands at a table place
    // and the other at pip's second place, and neither may yield an entry.
    makeSymlink(home + "/gone", home + "/.m2/repository");
    makeSymlink(home + "/gone", home + "/.cache/pip");
    EXPECT_TRUE(ids().isEmpty());
}

// A home and a folder beside it. In folders, variable values and shown paths, "@" stands for that
// other folder; a folder without it lies in the home, and "~" in a variable's value is the home.
struct PlacesCase {
    // Becomes part of the test's name through caseName, so it has to differ from the other rows of
    // the suite.
    std::string name;
    QStringList folders;
    QString cacheHome; // XDG_CACHE_HOME; left unset when empty
    QString dataHome; // XDG_DATA_HOME; left unset when empty
    QStringList listed; // "<id> at <shown path>", in table order
};

class GlobalCachePlacesTest : public ::testing::TestWithParam<PlacesCase> { };

// Builds the folders of a row in two separate temporary directories, sets the variables, and
// compares "<id> at <shown path>" lines. A cache listed twice, or found at the wrong one of its
// places, changes the list.
TEST_P(GlobalCachePlacesTest, ListsEachCacheOnceWhereItWasFound)
{
    const PlacesCase& param = GetParam();
    QTemporaryDir homeDir;
    QTemporaryDir otherDir;
    const QString home = QDir::cleanPath(homeDir.path());
    const QString other = QDir::cleanPath(otherDir.path());
    // Takes its argument by value because QString::replace changes the string it is called on and
    // the parameters are const. With the other folder at /tmp/b, "@/cache" becomes "/tmp/b/cache".
    const auto resolve = [&](QString text) { return text.replace("@", other); };
    // A leading "@/" selects the other directory and is cut off by mid(2), so "@/cache/Homebrew"
    // is made as "cache/Homebrew/" there. The added slash makes each of them a folder.
    for (const QString& folder : param.folders)
        if (folder.startsWith("@/"))
            makeTree(other, { folder.mid(2) + "/" });
        else
            makeTree(home, { folder + "/" });
    QProcessEnvironment environment;
    const auto set = [&](const char* variable, const QString& value) {
        // An empty value leaves the variable out of the environment altogether instead of setting
        // it to an empty string. "~/xdg/cache" turns into an absolute path in the home, while
        // "xdg-cache" contains neither mark and stays relative, as the rows about relative values
        // need.
        if (!value.isEmpty()) environment.insert(variable, resolve(value).replace("~", home));
    };
    set("XDG_CACHE_HOME", param.cacheHome);
    set("XDG_DATA_HOME", param.dataHome);

    QStringList listed;
    for (const GlobalCacheEntry& entry : GlobalCacheCatalog::entries(home, environment)) {
        listed.append(entry.id + " at " + entry.shownPath);
        // Ties the two forms of a path together: for "~/.cache/pip", mid(1) leaves "/.cache/pip"
        // to be put after the home. A path outside the home is shown in full and must equal the
        // url as it is.
        EXPECT_EQ(
            entry.url, entry.shownPath.startsWith("~/") ? home + entry.shownPath.mid(1) : entry.shownPath);
    }
    QStringList expected;
    // The shown paths hold the real name of the other directory, which differs from run to run, so
    // "@" is filled in only now.
    for (const QString& line : param.listed)
        expected.append(resolve(line));
    EXPECT_EQ(listed, expected);
}

// An absolute variable takes the place of the default: in CacheHomeInsideTheHome ~/.cache/yarn
// exists and is still not listed. A relative value such as xdg-cache is passed over, and
// ~/.cache/yarn is found again. The two variables work apart, so @/c moves pip while pnpm stays
// under ~/.local/share. NeitherPlace holds near misses such as pip3, and the row after it shows
// that CocoaPods and DerivedData have no second place under ~/.cache. The last list of a row
// follows table order, not the order of its folders.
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

namespace {

// A home at "home" in a folder of its own, so that the home's parent and a folder outside the home are
// the test's too. Paths are relative to that folder; a folder ends in '/'.
struct LeftAloneCase {
    std::string name;
    QStringList tree;
    QList<std::pair<QString, QString>> links; // link, then the folder it leads to ("" is the home's parent)
    QString projectsFolder; // none when empty
    QString id;
    QString why; // the words that say why the cache is left alone; empty when it may be cleared
    // Has a default, and stands last, so that rows without a scanned folder can simply leave it
    // off.
    QString scanned {}; // a folder scanned for projects meanwhile; none when empty
};

class GlobalCacheLeftAloneTest : public ::testing::TestWithParam<LeftAloneCase> { };

// Builds the row's tree and links, finds the one cache the row is about, and checks the reason
// stored in its entry, or that there is none. The cache has to be listed in either case: being
// left alone never hides it.
TEST_P(GlobalCacheLeftAloneTest, ALinkedCacheIsClearedOnlyWhereItsOwnFoldersAreAndNothingOfTheUsers)
{
    const LeftAloneCase& param = GetParam();
    QTemporaryDir outerDir;
    // Resolved first, because the temporary directory may itself be reached through a link. The
    // expected words are built from this path and name the place a link leads to, so both sides
    // need the same form.
    const QString outer = QFileInfo(outerDir.path()).canonicalFilePath();
    const QString home = outer + "/home";
    makeTree(outer, param.tree);
    // Made separately because a row may have an empty tree, as the one linking to the home's
    // parent does, and the home must exist even then.
    makeTree(outer, { "home/" });
    for (const auto& [link, target] : param.links) {
        // A row names only the link, so the folder to hold it is made here: "home/.npm/_cacache"
        // needs "home/.npm/" first.
        makeTree(outer, { QFileInfo(link).path() + "/" });
        // The row gives link then target, and makeSymlink takes target then link. An empty target
        // stands for the outer folder itself, which is the parent of "home".
        makeSymlink(target.isEmpty() ? outer : outer + "/" + target, outer + "/" + link);
    }
    const std::optional<QString> projects
        = param.projectsFolder.isEmpty() ? std::nullopt : std::optional(outer + "/" + param.projectsFolder);
    // Not handed to entries(), yet the rows that use it expect its folder to count as a projects
    // folder. It therefore has to be filled before the listing and kept in scope until the checks
    // are done.
    ScannedFolders scanned;
    if (!param.scanned.isEmpty()) scanned.add(outer + "/" + param.scanned);

    std::optional<GlobalCacheEntry> found;
    for (const GlobalCacheEntry& entry : GlobalCacheCatalog::entries(home, QProcessEnvironment(), projects))
        if (entry.id == param.id) found = entry;
    // Stops the test here when the id is missing, since the lines below dereference the result.
    ASSERT_TRUE(found) << "the cache is listed, whatever it leads to";
    // Asking again with the same home and projects folder must give the very answer stored during
    // the listing, so the two ways of learning the reason can't drift apart.
    EXPECT_EQ(GlobalCacheCatalog::whyLeftAlone(*found, home, projects), found->leftAlone);
    if (param.why.isEmpty()) {
        EXPECT_EQ(found->leftAlone, std::nullopt);
    } else {
        ASSERT_TRUE(found->leftAlone);
        // Works on a copy, as the parameter is const. Only a reason naming a folder outside the
        // home needs the "@"; the others use "~".
        EXPECT_EQ(*found->leftAlone, QString(param.why).replace("@", outer));
    }
}

// Where a folder lies counts as well as what it holds. ~/bigdisk/npmcache may be cleared although
// a note lies beside content-v2, but ~/npmcache, straight in the home, is refused even with the
// right layout. A folder with none of the tool's entries is refused even when it is no link. Lying
// inside a project refuses the cache, whereas holding one, as ~/disk/pip holds tool, does not.
// Holding the projects folder, the home or the cache's own link does. The reasons are compared in
// full, so rewording one means changing its rows.
INSTANTIATE_TEST_SUITE_P(Caches, GlobalCacheLeftAloneTest,
    ::testing::Values(LeftAloneCase { "a folder that is no link holding only a note",
                          { "home/.npm/_cacache/notes.txt" }, {}, {}, ".npm/_cacache",
                          "Left alone: ~/.npm/_cacache holds nothing this cache's tool makes." },
        LeftAloneCase { "a link to a folder holding only its own entries",
            { "home/bigdisk/npmcache/content-v2/sha512/blob", "home/bigdisk/npmcache/index-v5/aa/odd name",
                "home/bigdisk/npmcache/tmp/" },
            { { "home/.npm/_cacache", "home/bigdisk/npmcache" } }, {}, ".npm/_cacache", {} },
        LeftAloneCase { "a link to a folder holding its own layout beside a note, which stays",
            { "home/bigdisk/npmcache/content-v2/sha512/blob", "home/bigdisk/npmcache/odd name",
                "home/bigdisk/npmcache/.hidden", "home/bigdisk/npmcache/Tmp/", "home/bigdisk/npmcache/a/" },
            { { "home/.npm/_cacache", "home/bigdisk/npmcache" } }, {}, ".npm/_cacache", {} },
        LeftAloneCase { "a link to a folder of the projects folder holding its layout beside notes",
            { "home/Code/shared/content-v2/index", "home/Code/shared/notes.md", "home/Code/shared/todo.txt",
                "home/Code/api/.git/HEAD" },
            { { "home/.npm/_cacache", "home/Code/shared" } }, "home/Code", ".npm/_cacache",
            "Left alone: ~/Code/shared lies in your projects folder." },
        LeftAloneCase { "a link to versioned gradle caches",
            { "home/disk/gradle/modules-2/files-2.1/", "home/disk/gradle/8.10.2/kotlin-dsl/",
                "home/disk/gradle/transforms-4/", "home/disk/gradle/journal-1/",
                "home/disk/gradle/user-id.txt" },
            { { "home/.gradle/caches", "home/disk/gradle" } }, {}, ".gradle/caches", {} },
        LeftAloneCase { "a link to a cargo registry with its git index and unpacked crates",
            { "home/disk/cargo/index/github.com-1ecc6299db9ec823/.git/HEAD",
                "home/disk/cargo/src/index.crates.io-6f17d22bba15001f/serde-1.0.0/Cargo.toml",
                "home/disk/cargo/cache/index.crates.io-6f17d22bba15001f/serde-1.0.0.crate" },
            { { "home/.cargo/registry", "home/disk/cargo" } }, {}, ".cargo/registry", {} },
        LeftAloneCase { "a link to a folder keeping a project in an entry named as the tool's, which stays",
            { "home/disk/gradle/modules-2/files-2.1/", "home/disk/gradle/8.0/app/build.gradle" },
            { { "home/.gradle/caches", "home/disk/gradle" } }, {}, ".gradle/caches", {} },
        LeftAloneCase { "a link to a maven repository of any groups",
            { "home/disk/m2/org/apache/maven/maven-core/3.9.6/maven-core-3.9.6.pom",
                "home/disk/m2/junit/junit/4.13.2/junit-4.13.2.pom" },
            { { "home/.m2/repository", "home/disk/m2" } }, {}, ".m2/repository", {} },
        LeftAloneCase { "a link to a maven repository beside a folder of photos, which stays",
            { "home/disk/m2/org/apache/maven/maven-core/3.9.6/maven-core-3.9.6.pom",
                "home/disk/m2/Photos/2024/beach.jpg" },
            { { "home/.m2/repository", "home/disk/m2" } }, {}, ".m2/repository", {} },
        LeftAloneCase { "under a linked folder holding its own layout and cache tag",
            { "home/bigdisk/gradle-home/caches/modules-2/files-2.1/", "home/bigdisk/gradle-home/caches/CACHEDIR.TAG" },
            { { "home/.gradle", "home/bigdisk/gradle-home" } }, {}, ".gradle/caches", {} },
        LeftAloneCase { "a link to the projects folder",
            { "home/Code/api/.git/HEAD", "home/Code/api/main.go", "home/Code/download/" },
            { { "home/go/pkg/mod/cache", "home/Code" } }, "home/Code", "go/pkg/mod/cache",
            "Left alone: ~/Code is your projects folder." },
        LeftAloneCase { "under a linked folder that is the projects folder",
            { "home/Code/pkg/mod/cache/download/", "home/Code/api/.git/HEAD" },
            { { "home/go", "home/Code" } }, "home/Code", "go/pkg/mod/cache",
            "Left alone: ~/Code/pkg/mod/cache lies in your projects folder." },
        LeftAloneCase { "a link to a folder scanned for projects other than the one named",
            { "home/bigdisk/npmcache/content-v2/sha512/blob", "home/bigdisk/npmcache/notes/" },
            { { "home/.npm/_cacache", "home/bigdisk/npmcache" } }, "home/Code", ".npm/_cacache",
            "Left alone: ~/bigdisk/npmcache is your projects folder.", "home/bigdisk/npmcache" },
        LeftAloneCase { "a link to a folder holding a folder scanned for projects",
            { "home/disk/all/modules-2/", "home/disk/all/Work/notes.txt" },
            { { "home/.gradle/caches", "home/disk/all" } }, {}, ".gradle/caches",
            "Left alone: ~/disk/all holds your projects folder.", "home/disk/all/Work" },
        LeftAloneCase { "a link to a folder holding the projects folder",
            { "home/disk/all/modules-2/", "home/disk/all/Code/api/package.json" },
            { { "home/.gradle/caches", "home/disk/all" } }, "home/disk/all/Code", ".gradle/caches",
            "Left alone: ~/disk/all holds your projects folder." },
        LeftAloneCase { "a link to a folder of the user's own files",
            { "home/data/stuff/thesis.tex", "home/data/stuff/Photos/beach.jpg" },
            { { "home/.gradle/caches", "home/data/stuff" } }, {}, ".gradle/caches",
            "Left alone: ~/data/stuff holds nothing this cache's tool makes." },
        LeftAloneCase { "a link to the home's parent", {}, { { "home/.m2/repository", "" } }, {},
            ".m2/repository", "Left alone: @ holds your home folder." },
        LeftAloneCase { "a link to the home", { "home/org/apache/maven/" },
            { { "home/.m2/repository", "home" } }, {}, ".m2/repository",
            "Left alone: ~ is your home folder." },
        LeftAloneCase { "a link to a folder made in the home even with the cache's layout",
            { "home/npmcache/content-v2/", "home/npmcache/index-v5/" },
            { { "home/.npm/_cacache", "home/npmcache" } }, {}, ".npm/_cacache",
            "Left alone: ~/npmcache is a folder of your own." },
        LeftAloneCase { "a link to another programs folder",
            { "home/.local/share/JetBrains/Toolbox/bin/jetbrains-toolbox",
                "home/.local/share/JetBrains/Toolbox/apps/" },
            { { "home/.cache/pip", "home/.local/share/JetBrains/Toolbox" } }, {}, "Library/Caches/pip",
            "Left alone: ~/.local/share/JetBrains/Toolbox holds nothing this cache's tool makes." },
        LeftAloneCase { "a link to an XDG user folder", { "home/Documents/content-v2/" },
            { { "home/.npm/_cacache", "home/Documents" } }, {}, ".npm/_cacache",
            "Left alone: ~/Documents is your Documents folder." },
        LeftAloneCase { "a link to a project",
            { "home/disk/tool/Cargo.toml", "home/disk/tool/index/x-0123456789abcdef/" },
            { { "home/.cargo/registry", "home/disk/tool" } }, {}, ".cargo/registry",
            "Left alone: ~/disk/tool is a project." },
        LeftAloneCase { "a link into a project",
            { "home/work/api/.git/HEAD",
                "home/work/api/vendor/registry/index/index.crates.io-6f17d22bba15001f/" },
            { { "home/.cargo/registry", "home/work/api/vendor/registry" } }, {}, ".cargo/registry",
            "Left alone: ~/work/api/vendor/registry lies in the project ~/work/api." },
        LeftAloneCase { "a link to a folder holding a project, which stays",
            { "home/disk/pip/http/", "home/disk/pip/tool/pyproject.toml" },
            { { "home/.cache/pip", "home/disk/pip" } }, {}, "Library/Caches/pip", {} },
        LeftAloneCase { "a link to the folder holding the link", { "home/.m2/settings.xml" },
            { { "home/.m2/repository", "home/.m2" } }, {}, ".m2/repository",
            "Left alone: ~/.m2 holds the cache's own link." },
        LeftAloneCase { "a link out of the home to the caches own folders", { "elsewhere/registry/index/github.com-1ecc6299db9ec823/" },
            { { "home/.cargo/registry", "elsewhere/registry" } }, {}, ".cargo/registry", {} }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
