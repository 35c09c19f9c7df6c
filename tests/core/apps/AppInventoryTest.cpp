/*
 * Builds throwaway app bundles and a Library folder inside a temporary home, then compares what
 * AppInventory reports with what was written there. The early tests call single steps directly:
 * finding bundles, reading an Info.plist, matching Library entries to one app, and judging
 * identifiers. The later ones run a whole scan and look at the order of apps and leftovers, their
 * allocated sizes, and a stop requested beforehand. Questions about team, last use and
 * registration are answered by the callbacks from platformWith, so a test decides those answers
 * itself.
 */
#include "apps/AppInventory.h"

#include "FakeFlatpak.h"

#include "support/AllocatedBytes.h"
#include "support/ApplicationFixtures.h"
#include "support/FixtureTree.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vellumtide;
using testsupport::PlistFormat;
using Kind = AppDataItem::Kind;

namespace {

// No team, no last use, and only these identifiers known to the system.
AppInventory::Platform platformWith(QSet<QString> registered = {})
{
    // The callbacks fill Platform by position, so their order matters. The set is captured by
    // value, which lets the last callback outlive this function's argument.
    return { [](const QString&) { return std::optional<QString>(); },
        [](const QString&) { return std::optional<QDateTime>(); },
        [registered](const QString& id) { return registered.contains(id); } };
}

// Collects bundle paths, not bundle identifiers, so two copies that share an identifier stay
// distinct in a comparison.
QStringList ids(const QList<InstalledApp>& apps)
{
    QStringList list;
    for (const InstalledApp& app : apps)
        list.append(app.url);
    return list;
}

} // namespace

class AppInventoryTest : public ::testing::Test {
protected:
    // Must stay above root and library: members are initialised in declaration order, and both
    // call home.makeDir.
    test::TempHome home;
    test::FakeTools tools;
    // Takes tools in its constructor, so tools has to be declared before it.
    test::FakeFlatpak flatpak { tools };
    QString root = home.makeDir("root/Applications");
    QString library = home.makeDir("Library");
    QString lib(const QString& relative) const { return library + "/" + relative; }

    // Fixtures live inside the temporary home, so every path is written through it.
    void writeBytes(const QString& path, qint64 length) const
    {
        // The path is made relative to the home because writeFile is given a name inside it, and
        // an empty result means failure. ASSERT_FALSE leaves only this helper, so the calling test
        // records the failure but runs on.
        ASSERT_FALSE(
            home.writeFile(QDir(home.path()).relativeFilePath(path), QByteArray(length, 'x')).isEmpty());
    }

    // Writes a bundle holding just an Info.plist, plus a program of the given length when bytes is
    // above zero, and returns the bundle's path. The folder may be given absolute, as the callers
    // do.
    QString bundle(const QString& folder, const QString& file, const QString& identifier, qint64 bytes = 0,
        PlistFormat format = PlistFormat::xml) const
    {
        const QString path = testsupport::writeInfoPlist(
            QDir(folder).filePath(file), { { "CFBundleIdentifier", identifier } }, format);
        if (bytes > 0) writeBytes(path + "/Contents/MacOS/program", bytes);
        return path;
    }
};

// Each fixture is either an expected hit or a near miss for one rule, and the final comparison
// covers both membership and order.
TEST_F(AppInventoryTest, FindsBundlesInRootsTheirFirstSubfoldersAndTheHomeApplications)
{
    const QString editor = bundle(root, "Editor.app", "org.example.editor");
    const QString tool = bundle(root + "/Utilities", "Tool.app", "org.example.tool");
    // Two folders below the root, one deeper than Utilities/Tool.app, so it must be absent from
    // the result.
    bundle(root + "/Suite/Extras", "Deep.app", "org.example.deep");
    // The .app extension has to match whatever its case.
    const QString upper = bundle(root, "Shout.APP", "org.example.shout");
    const QString elsewhere = bundle(home.makeDir("elsewhere"), "Far.app", "org.example.far");
    // The target is a real bundle outside the searched folders, so finding Far.app would mean that
    // the link was followed.
    testsupport::makeSymlink(elsewhere, root + "/Far.app");
    writeBytes(root + "/NotAFolder.app", 10);
    const QString mine = bundle(home.filePath("Applications"), "Mine.app", "org.example.mine");
    // Under the home's own Applications folder even the first level of subfolders is left out,
    // unlike root/Utilities.
    bundle(home.filePath("Applications/Games"), "Game.app", "org.example.game");
    const QString copy = bundle(home.filePath("Applications"), "Editor.app", "org.example.editor");

    // The missing root adds nothing and causes no failure. Both Editor.app copies are kept, since
    // two bundles with one identifier are still two installed apps.
    EXPECT_EQ(AppInventory::findBundles(home.path(), { root, home.filePath("missing") }),
        QStringList({ copy, mine, editor, upper, tool }));
}

struct BundleInfoCase {
    const char* name;
    // Written to Info.plist as they stand; an empty list gives a plist without any of the name,
    // version or identifier keys.
    QList<std::pair<QString, QString>> keys;
    bool receipt;
    // Maps a bundle's file name, extension included, to its cask token.
    QHash<QString, QString> casks;
    QString expectedName;
    std::optional<QString> expectedVersion;
    AppSource expectedSource;
    // Set only in the case whose source is homebrew; a cask that loses to Apple or to a receipt
    // leaves no token.
    std::optional<QString> expectedCask;
};

class BundleInfoTest : public AppInventoryTest, public ::testing::WithParamInterface<BundleInfoCase> { };

TEST_P(BundleInfoTest, ReadsNameVersionSourceAndCask)
{
    const BundleInfoCase& c = GetParam();
    // Both formats must give the same answers. The second pass reuses the same bundle, so a
    // receipt from the first is still there, which is harmless because c.receipt does not change
    // between passes.
    for (const PlistFormat format : { PlistFormat::xml, PlistFormat::binary }) {
        const QString path = testsupport::writeInfoPlist(root + "/Some Tool.app", c.keys, format);
        if (c.receipt) writeBytes(path + "/Contents/_MASReceipt", 1);
        const InstalledApp app = AppInventory::readBundleInfo(path, c.casks, platformWith());
        EXPECT_EQ(app.name, c.expectedName);
        EXPECT_EQ(app.version, c.expectedVersion);
        EXPECT_EQ(app.source, c.expectedSource);
        EXPECT_EQ(app.caskToken, c.expectedCask);
    }
}

const QHash<QString, QString> toolCask { { "Some Tool.app", "some-tool" } };

// The cases fix two orders of precedence. For the name: display name, then bundle name, then file
// name without .app, where a value of only whitespace counts as absent. For the source: Apple
// identifier, then receipt, then cask, then other. The version is not trimmed, so "1.2  " keeps
// both spaces.
INSTANTIATE_TEST_SUITE_P(Cases, BundleInfoTest,
    ::testing::Values(BundleInfoCase { "display name wins",
                          { { "CFBundleDisplayName", "Shown" }, { "CFBundleName", "Named" } }, false, {},
                          "Shown", {}, AppSource::other, {} },
        BundleInfoCase { "blank display name falls back to bundle name",
            { { "CFBundleDisplayName", "   " }, { "CFBundleName", "Named" } }, false, {}, "Named", {},
            AppSource::other, {} },
        BundleInfoCase { "no names fall back to file name", { { "CFBundleName", "\n" } }, false, {},
            "Some Tool", {}, AppSource::other, {} },
        BundleInfoCase { "version keeps trailing spaces", { { "CFBundleShortVersionString", "1.2  " } },
            false, {}, "Some Tool", QString("1.2  "), AppSource::other, {} },
        BundleInfoCase { "apple beats receipt and cask", { { "CFBundleIdentifier", "com.apple.Safari" } },
            true, toolCask, "Some Tool", {}, AppSource::apple, {} },
        BundleInfoCase { "receipt beats cask", {}, true, toolCask, "Some Tool", {}, AppSource::appStore, {} },
        BundleInfoCase { "cask names the bundle", {}, false, toolCask, "Some Tool", {}, AppSource::homebrew,
            QString("some-tool") },
        BundleInfoCase { "cask name differing in case does not match", {}, false,
            { { "some tool.app", "some-tool" } }, "Some Tool", {}, AppSource::other, {} }),
    [](const auto& info) { return test::caseName(info.param.name); });

// Every bad Info.plist must read as an empty dictionary, and the named pipe must not stall the
// reader.
TEST_F(AppInventoryTest, UnreadableInfoPlistGivesAnEmptyDictionaryWithoutWaiting)
{
    const QString fifo = root + "/Fifo.app";
    QDir().mkpath(fifo + "/Contents");
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here,
    // so a plain blocking open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo + "/Contents/Info.plist").constData(), 0600), 0);
    const QString huge = testsupport::writeInfoPlist(root + "/Huge.app", { { "CFBundleName", "Huge" } });
    QFile padded(huge + "/Contents/Info.plist");
    // Append keeps the valid plist already written; WriteOnly alone would truncate it. The resize
    // then stretches the file to 9 MiB, that is 9,437,184 bytes.
    ASSERT_TRUE(padded.open(QIODevice::Append));
    ASSERT_TRUE(padded.resize(9 * 1024 * 1024));
    padded.close();
    // Forty letters x, which is neither an XML nor a binary property list.
    writeBytes(root + "/Broken.app/Contents/Info.plist", 40);
    const QString array = root + "/Array.app/Contents/Info.plist";
    QDir().mkpath(QFileInfo(array).path());
    QFile arrayFile(array);
    ASSERT_TRUE(arrayFile.open(QIODevice::WriteOnly));
    // A well-formed property list whose top value is an array, so there is no dictionary to
    // return.
    arrayFile.write("<plist version=\"1.0\"><array><string>x</string></array></plist>");
    arrayFile.close();

    for (const char* name : { "Fifo.app", "Huge.app", "Broken.app", "Array.app", "Missing.app" })
        EXPECT_TRUE(AppInventory::readInfoPlist(root + "/" + name).isEmpty()) << name;
    // With no keys to read, the name falls back to the file name without its extension.
    EXPECT_EQ(AppInventory::readBundleInfo(fifo, {}, platformWith()).name, "Fifo");
}

// Lays out matching entries beside near misses, lists the folders once, then matches twice: by
// exact identifier, and by name alone.
TEST_F(AppInventoryTest, MatchesLibraryDataByEveryRule)
{
    const QString id = "org.example.editor";
    for (const QString& path :
        { lib("Application Support/" + id), lib("Caches/" + id), lib("Containers/" + id), lib("Logs/" + id),
            lib("HTTPStorages/" + id), lib("WebKit/" + id), lib("Caches/Editor") })
        QDir().mkpath(path);
    // Near misses among these: the .agent.plist in Preferences, the ByHost plist with nothing
    // between identifier and extension, and the group container TEAM1 without a suffix.
    // LaunchAgents is looser and takes any plist whose name starts with the identifier, even
    // "x.plist" directly after it.
    for (const QString& path : { lib("Preferences/" + id + ".plist"),
             lib("Preferences/" + id + ".agent.plist"), lib("Saved Application State/" + id + ".savedState"),
             lib("HTTPStorages/" + id + ".binarycookies"), lib("LaunchAgents/" + id + ".helper.plist"),
             lib("LaunchAgents/" + id + "x.plist"), lib("Preferences/ByHost/" + id + ".ABC-123.plist"),
             lib("Preferences/ByHost/" + id + ".plist"), lib("Group Containers/TEAM1.shared/file"),
             lib("Group Containers/TEAM1/file"), lib("Application Support/Editor/file"),
             lib("Logs/Editor/file") })
        writeBytes(path, 1);
    QDir().mkpath(lib("LaunchAgents/" + id + ".folder"));
    // Its name fits the ByHost pattern, but it is a folder where a file is expected, so it must
    // not match.
    QDir().mkpath(lib("Preferences/ByHost/" + id + ".dir.plist"));
    testsupport::makeSymlink(lib("nowhere"), lib("Containers/dangling"));

    InstalledApp app;
    app.url = root + "/Editor.app";
    app.name = "Editor";
    app.bundleIdentifier = id;
    app.teamIdentifier = "TEAM1";
    AppInventory::LibraryListing listing;
    // The listing is a snapshot, so it has to be taken after all fixtures exist.
    for (const auto& [kind, folder] : AppInventory::libraryFolders())
        listing.folders.insert(kind, AppInventory::listFolder(lib(folder)));
    // Listed apart because ByHost is a subfolder of Preferences, though its matches are reported
    // with the preferences kind.
    listing.byHost = AppInventory::listFolder(lib("Preferences/ByHost"));

    // The last argument maps a team to its number of apps. With 1, TEAM1 belongs to this app alone
    // and its group container counts as the app's data.
    auto matches = AppInventory::matchLibraryData(app, library, listing, { { "TEAM1", 1 } });
    // Sorting by path keeps the comparison free of the order in which the rules run.
    std::sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.url < b.url; });
    // The last field is true for an exact match. Caches/Editor and the other Editor folders are
    // missing here because an exact match of the same kind displaces them.
    const QList<AppInventory::DataMatch> expected {
        { Kind::applicationSupport, lib("Application Support/" + id), true },
        { Kind::caches, lib("Caches/" + id), true },
        { Kind::containers, lib("Containers/" + id), true },
        { Kind::groupContainers, lib("Group Containers/TEAM1.shared"), true },
        { Kind::httpStorages, lib("HTTPStorages/" + id), true },
        { Kind::httpStorages, lib("HTTPStorages/" + id + ".binarycookies"), true },
        { Kind::launchAgents, lib("LaunchAgents/" + id + ".helper.plist"), true },
        { Kind::launchAgents, lib("LaunchAgents/" + id + "x.plist"), true },
        { Kind::logs, lib("Logs/" + id), true },
        { Kind::preferences, lib("Preferences/ByHost/" + id + ".ABC-123.plist"), true },
        { Kind::preferences, lib("Preferences/" + id + ".plist"), true },
        { Kind::savedState, lib("Saved Application State/" + id + ".savedState"), true },
        { Kind::webKit, lib("WebKit/" + id), true },
    };
    EXPECT_EQ(matches, expected);

    // A shared team gives no group containers; a name-only item appears where no exact one is.
    app.bundleIdentifier = "org/unsafe";
    // The slash rules the identifier out as a path component, so only the name "Editor" is left to
    // match.
    const auto byName = AppInventory::matchLibraryData(app, library, listing, { { "TEAM1", 2 } });
    const QList<AppInventory::DataMatch> nameOnly { { Kind::applicationSupport,
                                                        lib("Application Support/Editor"), false },
        { Kind::caches, lib("Caches/Editor"), false }, { Kind::logs, lib("Logs/Editor"), false } };
    EXPECT_EQ(byName, nameOnly);
    // Joined to a folder, these would name the folder itself, its parent, or something deeper,
    // instead of one entry in it. The identifier is still unsafe and no team is counted, so
    // nothing may match.
    for (const char* unsafe : { "", ".", "..", "a/b" }) {
        app.name = unsafe;
        EXPECT_TRUE(AppInventory::matchLibraryData(app, library, listing, {}).isEmpty()) << unsafe;
    }
    // The null character is added as a QChar because a C string literal would end there. File
    // calls taking C strings would likewise cut the name to "ab".
    EXPECT_FALSE(AppInventory::isSafePathComponent(QString("ab") + QChar(u'\0') + "c"));
}

struct IdentifierCase {
    const char* text;
    bool looksLikeIdentifier;
    bool ignored;
};

class IdentifierTest : public ::testing::TestWithParam<IdentifierCase> { };

// The two checks are independent: a text can have the shape of an identifier and still be ignored,
// as "com.Apple.thing" is.
TEST_P(IdentifierTest, ShapeAndIgnoreList)
{
    EXPECT_EQ(AppInventory::looksLikeBundleIdentifier(GetParam().text), GetParam().looksLikeIdentifier);
    EXPECT_EQ(AppInventory::isIgnoredIdentifier(GetParam().text), GetParam().ignored);
}

// "com.vendor" fails for having two parts, "com..app" for an empty one. Ignored prefixes end at a
// dot, so "org.python.tool" is ignored but "org.pythonista.app" is not. Case is disregarded for
// "GROUP." yet counts for "Org.Python.tool".
INSTANTIATE_TEST_SUITE_P(Cases, IdentifierTest,
    ::testing::Values(IdentifierCase { "com.vendor.app", true, false },
        IdentifierCase { "com.vendor", false, false }, IdentifierCase { "com.ven_dor.app", false, false },
        IdentifierCase { "com.vendor.my app", false, false }, IdentifierCase { "com..app", false, false },
        IdentifierCase { "de.vendor.app", true, false }, IdentifierCase { "local.vendor.app", true, true },
        IdentifierCase { "com.Apple.thing", true, true }, IdentifierCase { "GROUP.com.vendor", true, true },
        IdentifierCase { "systemgroup.com.x", true, true }, IdentifierCase { "org.python.tool", true, true },
        IdentifierCase { "org.pythonista.app", true, false },
        IdentifierCase { "Org.Python.tool", true, false }, IdentifierCase { "com.docker.docker", true, true },
        // The user's own names with dots, whose first part happens to be a domain.
        IdentifierCase { "me.backup.2024", true, true }, IdentifierCase { "de.steuer.2024", true, true },
        IdentifierCase { "app.settings.old", true, true }, IdentifierCase { "co.op.minutes", true, true },
        IdentifierCase { "com.vendor.app.bak", true, true }, IdentifierCase { "io.notes.thing", true, true },
        IdentifierCase { "de.haeckerfelix.Fragments", true, false },
        IdentifierCase { "io.mpv.Mpv", true, false },
        IdentifierCase { "com.1password.1password", true, false }),
    [](const auto& info) { return test::caseName(info.param.text); });

// One scan covers installed apps with their data and the entries that no app claims.
TEST_F(AppInventoryTest, ScanOrdersAppsAndLeftoversWithAllocatedSizes)
{
    const QString big = bundle(root, "Big.app", "com.example.big", 300000);
    const QString tie1 = bundle(root, "Alpha.app", "com.example.alpha", 50000, PlistFormat::binary);
    const QString tie2 = bundle(root + "/Utilities", "Beta.app", "com.example.beta", 50000);
    const QString copy = bundle(home.filePath("Applications"), "Big.app", "com.example.big", 300000);
    writeBytes(lib("Caches/com.example.big/blob"), 90000);
    writeBytes(lib("Preferences/com.example.big.plist"), 100);
    // Left behind: one identifier in three folders, a companion of an installed app, a registered one.
    writeBytes(lib("Caches/com.gone.app/blob"), 20000);
    writeBytes(lib("HTTPStorages/com.gone.app.binarycookies"), 10);
    writeBytes(lib("Preferences/com.gone.app.plist"), 10);
    // Only one .plist is stripped, so this group is called com.twice.app.plist.
    writeBytes(lib("Preferences/com.twice.app.plist.plist"), 10);
    writeBytes(lib("Preferences/com.example.big.helper.plist"), 10);
    // Starts with com.example.big but has no dot after it, so it is a leftover of its own, unlike
    // the .helper companion above.
    writeBytes(lib("Preferences/com.example.bigger.plist"), 5000);
    writeBytes(lib("Caches/com.registered.app/blob"), 10);
    // Logs, group containers and launch agents do not make a leftover by themselves; none of these
    // three identifiers appears in the expected groups.
    writeBytes(lib("Logs/com.logs.only/log"), 10);
    writeBytes(lib("Group Containers/com.group.only/file"), 10);
    writeBytes(lib("LaunchAgents/com.agent.only.plist"), 10);

    const AppInventory inventory
        = AppInventory::scan(home.path(), {}, { root }, platformWith({ "com.registered.app" }));

    // Largest first. The two Big.app copies tie, as do Alpha and Beta, and each tie comes out in
    // path order.
    EXPECT_EQ(ids(inventory.apps), QStringList({ copy, big, tie1, tie2 }));
    for (const InstalledApp& app : inventory.apps) {
        // An app's size covers its bundle alone; its Library data is measured item by item.
        EXPECT_EQ(app.sizeBytes, test::allocatedBytes(app.url)) << app.url.toStdString();
        for (const AppDataItem& item : app.data)
            EXPECT_EQ(item.sizeBytes, test::allocatedBytes(item.url));
    }
    const QList<AppDataItem> bigData { { Kind::caches, lib("Caches/com.example.big"),
                                           test::allocatedBytes(lib("Caches/com.example.big")), true },
        { Kind::preferences, lib("Preferences/com.example.big.plist"),
            test::allocatedBytes(lib("Preferences/com.example.big.plist")), true } };
    EXPECT_EQ(inventory.apps[0].data, bigData);
    // Both copies share the identifier, so each lists the same data.
    EXPECT_EQ(inventory.apps[1].data, bigData);

    QStringList groups;
    for (const OrphanedAppData& orphan : inventory.orphans)
        groups.append(orphan.bundleIdentifier);
    // Ordered by size, largest first: the 20000-byte blob leads, then 5000 bytes, then 10. The
    // registered identifier is left out.
    EXPECT_EQ(groups, QStringList({ "com.gone.app", "com.example.bigger", "com.twice.app.plist" }));
    const QStringList goneItems { lib("Caches/com.gone.app"), lib("HTTPStorages/com.gone.app.binarycookies"),
        lib("Preferences/com.gone.app.plist") };
    QStringList found;
    for (const AppDataItem& item : inventory.orphans[0].items)
        found.append(item.url);
    EXPECT_EQ(found, goneItems);
}

TEST_F(AppInventoryTest, GroupsOfEqualSizeAreOrderedByIdentifier)
{
    // Written in reverse alphabetical order with equal contents, so only a tie-break on the
    // identifier puts alpha first.
    for (const char* id : { "com.zeta.app", "com.alpha.app" })
        writeBytes(lib(QString("Caches/") + id + "/blob"), 4096);
    const AppInventory inventory = AppInventory::scan(home.path(), {}, { root }, platformWith());
    ASSERT_EQ(inventory.orphans.size(), 2);
    EXPECT_EQ(inventory.orphans[0].bundleIdentifier, "com.alpha.app");
}

TEST_F(AppInventoryTest, StoppedScanStillListsEveryAppWithoutSizes)
{
    bundle(root, "One.app", "com.example.one", 5000);
    bundle(root, "Two.app", "com.example.two", 5000);
    std::stop_source stop;
    // Stopped before the scan starts, so no bundle is measured: sizes stay 0, while the list of
    // apps must still be complete.
    stop.request_stop();
    const AppInventory inventory
        = AppInventory::scan(home.path(), {}, { root }, platformWith(), stop.get_token());
    ASSERT_EQ(inventory.apps.size(), 2);
    for (const InstalledApp& app : inventory.apps)
        EXPECT_EQ(app.sizeBytes, 0);
}
