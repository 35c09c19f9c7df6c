/*
 * Fills a temporary home and a fake Flatpak with programs, launchers and data, takes an inventory
 * and compares apps, their data and the left-behind groups with ordered lists of text. The fixture
 * points the scan at folders inside the temporary home and answers its platform questions itself.
 * An inventory is a snapshot, so each test writes its files first and scans last. Two tests go
 * below the full scan: one reads names and versions from AppImage files, the other parses
 * Flatpak's listing from a fixed text.
 */
#include "apps/AppInventory.h"
#include "apps/AppRemover.h"

#include "FakeFlatpak.h"
#include "support/AllocatedBytes.h"
#include "support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vellumtide;
using Kind = AppDataItem::Kind;

namespace {

// One app as a line, so that a failure shows what was found.
QString described(const InstalledApp& app)
{
    // A dash stands for a value that is missing, so an app without version or launcher still has
    // six fields: "Paint | flatpak | org.example.Paint | - | system | -". Of several launchers the
    // first is shown.
    return QStringList { app.name, toString(app.source), app.bundleIdentifier.value_or("-"),
        app.version.value_or("-"), app.flatpakInstallation.value_or("-"),
        app.desktopEntries.isEmpty() ? "-" : QFileInfo(app.desktopEntries.first()).fileName() }
        .join(" | ");
}

// What `du` counts of the regular files below `path`: each file once, whatever number of hard links it has.
// XDG_DATA_DIRS names the given folders while it lives, and is unset again afterwards.
class ScopedDataDirs {
public:
    explicit ScopedDataDirs(const QStringList& folders)
    {
        // The variable belongs to the whole process and the destructor unsets it without restoring
        // an earlier value. An instance therefore has to live until the scan is done, and two of
        // them must not overlap.
        qputenv("XDG_DATA_DIRS", folders.join(':').toUtf8());
    }
    ~ScopedDataDirs() { qunsetenv("XDG_DATA_DIRS"); }
    // A copy would unset the variable at its own end, while the original still counts on it.
    ScopedDataDirs(const ScopedDataDirs&) = delete;
    ScopedDataDirs& operator=(const ScopedDataDirs&) = delete;
};

// The identifiers of the left-behind groups with the home-relative paths of their items.
QStringList leftBehind(const AppInventory& inventory, const QString& home)
{
    // Groups and items keep the inventory's order, so comparing these lines checks the sorting as
    // well.
    QStringList groups;
    for (const OrphanedAppData& orphan : inventory.orphans) {
        QStringList items;
        for (const AppDataItem& item : orphan.items)
            items.append(QDir(home).relativeFilePath(item.url));
        groups.append(orphan.bundleIdentifier + ": " + items.join(", "));
    }
    return groups;
}

} // namespace

// Each test gets its own home and its own fake tools.
class AppInventoryHomeTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakeTools tools;
    // Uses tools and so must be declared after it: members are built in the order of their
    // declaration. The same holds for systemFlatpaks, which needs home.
    test::FakeFlatpak flatpak { tools };
    QString systemFlatpaks = home.makeDir("system/flatpak");

    void fill(const QString& path, qint64 bytes = 100) const
    {
        // Takes a full path and converts it, since writeFile wants one below the home. A failed
        // assertion here leaves this helper but not the test that called it; the test goes on,
        // marked as failed.
        ASSERT_FALSE(
            home.writeFile(QDir(home.path()).relativeFilePath(path), QByteArray(bytes, 'x')).isEmpty());
    }
    // A Flatpak deployed in its installation's folder with a program of `bytes`.
    QString installFlatpak(const QString& id, const QString& name, const QString& version,
        const QString& installation, qint64 bytes)
    {
        // Any installation other than "user" lands in the system folder, so an installation with a
        // place of its own has to be registered through flatpak.install instead.
        return flatpak.deploy(id, name, version, installation,
            installation == "user" ? home.filePath(".local/share/flatpak") : systemFlatpaks, bytes);
    }
    void launcher(
        const QString& id, const QString& name, const QString& exec, const QString& extra = {}) const
    {
        // The command is written as given, so callers quote paths with spaces themselves. Extra
        // lines have to bring their own line break, as in "Hidden=true\n".
        home.writeFile(".local/share/applications/" + id + ".desktop",
            ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra).toUtf8());
    }
    AppInventory scan(const QSet<QString>& registered = {}) const
    {
        // The first two answers are empty for whatever they are asked; the third knows just the
        // identifiers a test registers. The set is captured by value because the platform keeps
        // the function beyond this statement.
        AppInventory::Platform platform { [](const QString&) { return std::optional<QString>(); },
            [](const QString&) { return std::optional<QDateTime>(); },
            [registered](const QString& id) { return registered.contains(id); } };
        platform.systemFlatpaks = systemFlatpaks;
        // The no-applications folder isn't created by any test here, so apps can come from the
        // home and from Flatpak alone.
        return AppInventory::scan(home.path(), {}, { home.filePath("no-applications") }, platform);
    }
};

TEST_F(AppInventoryHomeTest, ListsFlatpaksOfBothInstallationsAndHomeAppsWithTheirData)
{
    const QString notes = installFlatpak("org.example.Notes", "Notes", "3.2", "user", 40'000);
    fill(home.filePath(".var/app/org.example.Notes/data/notes.db"), 5000);
    const QString paint = installFlatpak("org.example.Paint", "Paint", "", "system", 200'000);
    // A second branch of the same application, and an application of an installation of its own.
    flatpak.install("org.example.Paint", "Paint", "", "system", paint);
    // Listed, but in an installation that is neither the user's nor the system's. It is missing
    // from the expected apps, yet its identifier must still protect its sandbox from counting as
    // left behind.
    flatpak.install("org.example.Extra", "Extra", "1", "extra", home.filePath("elsewhere"));
    fill(home.filePath(".var/app/org.example.Extra/config"));

    const QString editor = home.filePath("Applications/Editor-2.1-x86_64.AppImage");
    fill(editor, 100'000);
    // Quotes and the %U field have to be stripped before the command equals the AppImage's path.
    // The launcher then supplies name and identifier, while version 2.1 comes from the file name.
    launcher("org.example.Editor", "Editor", "\"" + editor + "\" %U");
    // Bears the full identifier and so is an exact match. The next two folders bear just the name,
    // one of them in lower case, and are possibly related.
    fill(home.filePath(".config/org.example.Editor/settings.json"));
    fill(home.filePath(".local/share/Editor/state"));
    fill(home.filePath(".cache/editor/blob"));
    fill(home.filePath(".local/share/org.example.Editor.helper/x"));
    // Without a launcher the file name has to give both name and version, and the identifier stays
    // empty.
    const QString viewer = home.filePath("Applications/Viewer-1.0.AppImage");
    fill(viewer, 10'000);
    // Launchers that are not of home applications: a system program, a hidden one, a missing program.
    launcher("system-tool", "System Tool", "/usr/bin/true");
    // The program exists, so Hidden=true is the one thing that keeps this launcher out.
    fill(home.filePath("bin/hidden"));
    launcher("hidden", "Hidden", home.filePath("bin/hidden"), "Hidden=true\n");
    launcher("gone", "Gone", home.filePath("bin/gone"));

    const AppInventory inventory = scan();

    QStringList apps;
    for (const InstalledApp& app : inventory.apps)
        apps.append(described(app));
    // Largest app first: 200'000, 100'000, 40'000 and 10'000 bytes.
    EXPECT_EQ(apps,
        QStringList({ "Paint | flatpak | org.example.Paint | - | system | -",
            "Editor | home | org.example.Editor | 2.1 | - | org.example.Editor.desktop",
            "Notes | flatpak | org.example.Notes | 3.2 | user | -", "Viewer | home | - | 1.0 | - | -" }));
    ASSERT_EQ(inventory.apps.size(), 4);
    EXPECT_EQ(inventory.apps[0].url, paint);
    // Sizes are the space allocated on disk, not the length of the files, so the expectation is
    // measured rather than written down as 200'000.
    EXPECT_EQ(inventory.apps[0].sizeBytes, test::allocatedBytes(paint));
    EXPECT_TRUE(inventory.apps[0].data.isEmpty());
    EXPECT_EQ(inventory.apps[1].url, editor);
    EXPECT_EQ(inventory.apps[1].sizeBytes, test::allocatedBytes(editor));
    const QString config = home.filePath(".config/org.example.Editor");
    const QString cache = home.filePath(".cache/editor");
    const QString share = home.filePath(".local/share/Editor");
    // The last value of each item tells whether the match is exact. The helper's folder is absent:
    // it is neither the Editor's data nor, as checked at the end, left behind.
    EXPECT_EQ(inventory.apps[1].data,
        QList<AppDataItem>({ { Kind::caches, cache, test::allocatedBytes(cache), false },
            { Kind::preferences, config, test::allocatedBytes(config), true },
            { Kind::applicationSupport, share, test::allocatedBytes(share), false } }));
    EXPECT_EQ(inventory.apps[2].url, notes);
    const QString sandbox = home.filePath(".var/app/org.example.Notes");
    EXPECT_EQ(inventory.apps[2].data,
        QList<AppDataItem>({ { Kind::containers, sandbox, test::allocatedBytes(sandbox), true } }));
    EXPECT_EQ(inventory.apps[3].url, viewer);
    // The Extra sandbox belongs to an installed application, and the helper's folder is the Editor's.
    EXPECT_TRUE(inventory.orphans.isEmpty());
}

TEST_F(AppInventoryHomeTest, AnAppImagesNameAndVersionNeverTakeItsProcessorsName)
{
    struct NameCase {
        const char* file;
        const char* name;
        const char* version;
    };
    // The processor may follow the version after a dash, a dot or nothing at all ("0.42.3x86_64"),
    // stand before it ("arm64-1.2") or contain a dash itself ("x86-64"). Its digits must not be
    // read as a version: "Editor-x86_64" has none, shown as a dash.
    const NameCase cases[] {
        { "Editor-x86_64", "Editor", "-" },
        { "cursor-0.42.3x86_64", "cursor", "0.42.3" },
        { "Viewer-2.4.1-x86_64", "Viewer", "2.4.1" },
        { "Notes_aarch64", "Notes", "-" },
        { "Player-v3.0-amd64", "Player", "3.0" },
        { "Sketch-arm64-1.2", "Sketch", "1.2" },
        { "Chat-5.1.i386", "Chat", "5.1" },
        { "Mail-7-i686", "Mail", "7" },
        { "Radio-armhf", "Radio", "-" },
        { "Krita", "Krita", "-" },
        { "LocalSend-1.15.4-linux-x86-64", "LocalSend", "1.15.4" },
    };
    QStringList expected;
    for (const NameCase& row : cases) {
        fill(home.filePath(QString("Applications/%1.AppImage").arg(row.file)));
        expected.append(QStringList { row.file, row.name, row.version }.join(" | "));
    }

    QStringList found;
    // Asks for the home's apps directly, as no launcher or data matters here. completeBaseName
    // cuts just the last suffix, so the dots of a version such as 0.42.3 survive.
    for (const InstalledApp& app : AppInventory::findHomeApps(home.path()))
        found.append(
            QStringList { QFileInfo(app.url).completeBaseName(), app.name, app.version.value_or("-") }.join(
                " | "));

    // The order of the apps isn't the subject, so both sides are sorted before they are compared.
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(AppInventoryHomeTest, LeftBehindSandboxesAndIdentifierFoldersFormGroups)
{
    // The large file puts this group ahead of com.gone.tool, which would come first by identifier.
    fill(home.filePath(".var/app/org.gone.Game/data/save"), 50'000);
    fill(home.filePath(".var/app/org.gone.Game/cache/x"));
    fill(home.filePath(".config/org.gone.Game/settings"));
    fill(home.filePath(".config/com.gone.tool/config"));
    // Has the form of an identifier, but the platform knows it as registered, so its app counts as
    // present.
    fill(home.filePath(".cache/org.registered.App/blob"));
    // A name without dots is no identifier, so nothing tells whose folder it is and it isn't
    // listed.
    fill(home.filePath(".local/share/notanid/x"));
    // Well formed, yet identifiers of org.apple are left out.
    fill(home.filePath(".local/share/org.apple.thing.x/x"));

    const AppInventory inventory = scan({ "org.registered.App" });

    ASSERT_EQ(inventory.orphans.size(), 2);
    EXPECT_EQ(inventory.orphans[0].bundleIdentifier, "org.gone.Game");
    QStringList items;
    for (const AppDataItem& item : inventory.orphans[0].items)
        items.append(QDir(home.path()).relativeFilePath(item.url));
    // The sandbox counts as one item, with its data and cache folders inside it, and shares a
    // group with the config folder of the same identifier.
    EXPECT_EQ(items, QStringList({ ".config/org.gone.Game", ".var/app/org.gone.Game" }));
    EXPECT_EQ(inventory.orphans[1].bundleIdentifier, "com.gone.tool");
}

TEST_F(AppInventoryHomeTest, SandboxesAreNotLeftBehindWhenTheFlatpaksCannotBeListed)
{
    installFlatpak("org.example.Notes", "Notes", "3.2", "user", 1000);
    fill(home.filePath(".var/app/org.example.Notes/data"));
    fill(home.filePath(".config/com.gone.tool/config"));
    // Set after the install, so the deployment is on disk and just the listing fails.
    flatpak.scenario("fail");

    const AppInventory inventory = scan();

    EXPECT_TRUE(inventory.apps.isEmpty());
    // Without a listing no one can tell whether a sandbox's app is still installed, so Notes must
    // not be offered as left behind. The other folder doesn't hang on Flatpak's answer and is
    // still reported.
    ASSERT_EQ(inventory.orphans.size(), 1);
    EXPECT_EQ(inventory.orphans[0].bundleIdentifier, "com.gone.tool");
}

TEST(FlatpakListTest, ReadsTheTabSeparatedColumnsAndSkipsWhatIsNoApplication)
{
    // The first three lines are applications: one complete, one with an empty version, one with an
    // empty name as well. Then come a header, an identifier with a leading dash, which a command
    // could take for an option, a line with two of the four columns and an empty line; all four
    // are dropped.
    const QByteArray output = "org.example.Notes\tNotes\t3.2\tuser\n"
                              "org.example.Paint\tPaint\t\tsystem\n"
                              "org.example.Blank\t\t\tuser\n"
                              "Application ID\tName\tVersion\tInstallation\n"
                              "-rf.example.App\tBad\t1\tuser\n"
                              "org.example.Short\tShort\n"
                              "\n";
    // An empty version becomes no value rather than an empty text, and an app without a name goes
    // by its identifier.
    EXPECT_EQ(FlatpakService::parseList(output),
        QList<FlatpakService::ListedApp>({ { "org.example.Notes", "Notes", QString("3.2"), "user" },
            { "org.example.Paint", "Paint", std::nullopt, "system" },
            { "org.example.Blank", "org.example.Blank", std::nullopt, "user" } }));
}

TEST_F(AppInventoryHomeTest, DataOfAppsTheSystemKnowsAndThisProgramsOwnFilesAreNeverLeftBehind)
{
    // Debian's own apps in one system folder, a Flatpak's export in another and one in the home's exports.
    const QString usrShare = home.makeDir("usr/share");
    const QString localShare = home.makeDir("usr/local/share");
    // Must stay in scope until the scan below, which has to find the launchers of both folders
    // through the variable.
    const ScopedDataDirs dataDirs({ localShare, usrShare });
    home.writeFile("usr/share/applications/org.gnome.TextEditor.desktop",
        "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=gnome-text-editor\n");
    // The file name gives no identifier here; the window class org.gnome.Calculator is what ties
    // the data to the app.
    home.writeFile("usr/share/applications/gnome-calculator.desktop",
        "[Desktop Entry]\nType=Application\nName=Calculator\nExec=gnome-calculator\n"
        "StartupWMClass=org.gnome.Calculator\n");
    // Lies in a subfolder of applications, so the search has to go deeper than the top level. Its
    // data folder below is written com.vendor.tool, so letter case must not matter either.
    home.writeFile("usr/local/share/applications/vendor/com.vendor.Tool.desktop",
        "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
    home.writeFile(".local/share/flatpak/exports/share/applications/org.flat.Reader.desktop",
        "[Desktop Entry]\nType=Application\nName=Reader\nExec=flatpak run org.flat.Reader\n");
    // An entry with NoDisplay is no app in the list, but its identifier still counts as known and
    // protects its settings.
    launcher("com.home.Helper", "Helper", "/usr/bin/true", "NoDisplay=true\n");
    flatpak.install("org.example.Extra", "Extra", "1", "extra", home.filePath("elsewhere"));

    fill(home.filePath(".local/share/org.gnome.TextEditor/state"));
    fill(home.filePath(".cache/org.gnome.Calculator/history"));
    // Continues a known identifier after a dot, so it belongs to the Text Editor.
    fill(home.filePath(".cache/org.gnome.TextEditor.SearchProvider/x"));
    fill(home.filePath(".config/com.vendor.tool/x"));
    fill(home.filePath(".config/org.flat.reader/settings"));
    fill(home.filePath(".config/com.home.Helper/settings"));
    fill(home.filePath(".config/org.example.Extra/settings"));
    fill(home.filePath("Library/Caches/org.gnome.Calculator/x"));
    // This program's settings under both its identities, and its support folder in each place.
    fill(home.filePath(".config/com.mossgate.dadov.ini"));
    fill(home.filePath(".config/com.vellumtide.MacVellumtide.ini"));
    fill(home.filePath(".local/share/mossgate-dadov/archives.json"));
    fill(home.filePath("Library/Application Support/Mossgate Dadov/archives.json"));
    // Really left behind: a removed app's settings file and data folder, one group.
    fill(home.filePath(".config/org.gone.App.ini"));
    // The settings file's name without its .ini ending equals this folder's name, which brings the
    // two together in one group.
    fill(home.filePath(".local/share/org.gone.App/x"));
    // Continues com.vendor.Tool without a dot, which makes it another app's identifier. A plain
    // comparison of beginnings would hide it.
    fill(home.filePath(".cache/com.vendor.Toolx/x"));

    const AppInventory inventory = scan();

    // The group of two items comes first although its identifier sorts later: the larger one
    // leads.
    EXPECT_EQ(leftBehind(inventory, home.path()),
        QStringList({ "org.gone.App: .config/org.gone.App.ini, .local/share/org.gone.App",
            "com.vendor.Toolx: .cache/com.vendor.Toolx" }));
    EXPECT_TRUE(inventory.apps.isEmpty()) << "an entry the menus leave out is no app";
}

TEST_F(AppInventoryHomeTest, DataNamedAfterAnyNameOfAnInstalledLauncherIsNotLeftBehind)
{
    const QString usrShare = home.makeDir("usr/share");
    const ScopedDataDirs dataDirs({ usrShare });
    // Programs that name their data after an identifier their launcher's file name and window class don't
    // give: the program's name continued, the icon, a reverse-DNS id in the file name.
    home.writeFile("usr/share/applications/clash-verge.desktop",
        "[Desktop Entry]\nType=Application\nName=Clash Verge\nExec=/usr/bin/clash-verge\nIcon=clash-verge\n"
        "StartupWMClass=clash-verge\n");
    // File name and program say just "painter"; the icon is the one line that holds the
    // identifier.
    home.writeFile("usr/share/applications/painter.desktop",
        "[Desktop Entry]\nType=Application\nName=Painter\nExec=painter %F\nIcon=com.example.Painter\n");
    // The identifier starts after the prefix that ends in a dash, so the file name has to be
    // searched for it and not taken whole.
    home.writeFile("usr/share/applications/appimagekit_5e1f-io.github.Viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/opt/viewer/AppRun\n");
    // The last part, clash-verge-rev, is the program's name clash-verge continued after a dash,
    // and that is enough to count it as known.
    fill(home.filePath(".local/share/io.github.clash-verge-rev.clash-verge-rev/config.yaml"));
    fill(home.filePath(".config/com.example.Painter/settings"));
    fill(home.filePath(".cache/io.github.Viewer/x"));
    // Really left behind, although named much like the installed ones.
    fill(home.filePath(".local/share/io.github.clashy.clashy/x"));
    // Starts like com.example.Painter but runs on without a separator, so it is a different app.
    // In the same way clashy is no continuation of clash-verge.
    fill(home.filePath(".config/com.example.Painterly/x"));
    fill(home.filePath(".cache/org.gone.Game/x"));

    const AppInventory inventory = scan();

    // The three groups hold equally small files, so their identifiers decide the order.
    EXPECT_EQ(leftBehind(inventory, home.path()),
        QStringList({ "com.example.Painterly: .config/com.example.Painterly",
            "io.github.clashy.clashy: .local/share/io.github.clashy.clashy",
            "org.gone.Game: .cache/org.gone.Game" }));
}

TEST_F(AppInventoryHomeTest, HomeInstallIsTheFolderThatHoldsItsProgramWithItsLaunchersAndLinks)
{
    // A Toolbox IDE, launched straight from its folder.
    const QString ide = home.filePath(".local/share/JetBrains/Toolbox/apps/intellij-idea");
    // The program lies in bin, yet the app is the folder above it. The search must stop there and
    // not climb on to apps or Toolbox, which may hold other programs.
    fill(ide + "/bin/idea", 4096);
    fill(ide + "/lib/app.jar", 300'000);
    launcher("jetbrains-idea", "IntelliJ IDEA", "\"" + ide + "/bin/idea\" %u");
    // An edition unpacked into ~/.local/opt, with a name of spaces and quotes, launched through its link
    // in ~/.local/bin, by two launchers; one of its libraries hard-linked under a second name.
    const QString firefox = home.filePath(".local/opt/Fire \"fox\" dev");
    fill(firefox + "/firefox", 1000);
    fill(firefox + "/libxul.so", 600'000);
    // link returns 0 when it succeeds. Both names now lead to the same 600'000 bytes, which take
    // up space once.
    ASSERT_EQ(
        ::link(QFile::encodeName(firefox + "/libxul.so"), QFile::encodeName(firefox + "/libxul-2.so")), 0);
    // The relative target is resolved from .local/bin, so ../opt means .local/opt.
    const QString firefoxLink = home.makeSymlink(".local/bin/firefox-dev", "../opt/Fire \"fox\" dev/firefox");
    // The command names the link, whose path needs no quotes. The app's folder is found by
    // following it to the program.
    launcher("firefox-dev", "Firefox Developer Edition", firefoxLink + " %u");
    // Starts the same program and so has to join the first launcher's app instead of making a
    // second one. The app keeps the first launcher's name.
    launcher("firefox-dev_private", "Firefox Developer Edition (private)", firefoxLink + " --private-window");
    // Zed: its folder directly in ~/.local, its command linked to a program other than the launcher's.
    const QString zed = home.filePath(".local/zed.app");
    fill(zed + "/bin/zed", 2000);
    fill(zed + "/libexec/zed-editor", 500'000);
    const QString zedLink = home.makeSymlink(".local/bin/zed", zed + "/bin/zed");
    // The launcher starts libexec/zed-editor and the link leads to bin/zed. They are one app
    // because both lie in zed.app, not because they name the same program.
    launcher("dev.zed.Zed", "Zed", zed + "/libexec/zed-editor %U");
    // Neither an app nor links of one: a helper the menus leave out, links to elsewhere.
    fill(home.filePath(".local/opt/helper/run"));
    launcher("helper", "Helper", home.filePath(".local/opt/helper/run"), "NoDisplay=true\n");
    home.makeSymlink(".local/bin/true", "/usr/bin/true");
    // Leads into a folder of the home that counts as no app, so no app may claim this link.
    home.makeSymlink(".local/bin/run", home.filePath(".local/opt/helper/run"));

    const AppInventory inventory = scan();

    QStringList apps;
    for (const InstalledApp& app : inventory.apps) {
        // Desktop entries come first, then the links, each by file name; the expected lines follow
        // that order.
        QStringList launchers;
        for (const QString& path : app.desktopEntries + app.commandLinks)
            launchers.append(QFileInfo(path).fileName());
        apps.append(
            app.name + " | " + QDir(home.path()).relativeFilePath(app.url) + " | " + launchers.join(", "));
    }
    // Largest first again: about 600'000, 500'000 and 300'000 bytes.
    EXPECT_EQ(apps,
        QStringList({ "Firefox Developer Edition | .local/opt/Fire \"fox\" dev | firefox-dev.desktop, "
                      "firefox-dev_private.desktop, firefox-dev",
            "Zed | .local/zed.app | dev.zed.Zed.desktop, zed",
            "IntelliJ IDEA | .local/share/JetBrains/Toolbox/apps/intellij-idea | jetbrains-idea.desktop" }));
    for (const InstalledApp& app : inventory.apps)
        EXPECT_EQ(app.sizeBytes, test::diskBytes(app.url)) << app.name.toStdString();
    // Guards the indexed access that follows, which would be out of range on an empty list.
    ASSERT_FALSE(inventory.apps.isEmpty());
    // allocatedBytes adds up every path, so it counts libxul.so under both its names and has to
    // come out larger than the inventory's size.
    EXPECT_LT(inventory.apps.first().sizeBytes, test::allocatedBytes(firefox)) << "the hard link counts once";
    // The path of the link itself is kept, not that of the program it leads to, since the link is
    // what belongs to the app.
    EXPECT_EQ(inventory.apps[1].commandLinks, QStringList({ zedLink }));
}

TEST_F(AppInventoryHomeTest, FlatpakCountsAFileHardLinkedAtSeveralPathsOnce)
{
    const QString notes = installFlatpak("org.example.Notes", "Notes", "3.2", "user", 200'000);
    const QString files = notes + "/x86_64/stable/active/files";
    // Gives the deployed program a second name in the same folder, so summing by path would count
    // its 200'000 bytes twice.
    ASSERT_EQ(::link(QFile::encodeName(files + "/bin/program"), QFile::encodeName(files + "/bin/same")), 0);
    fill(files + "/share/other", 50'000);

    const AppInventory inventory = scan();

    ASSERT_EQ(inventory.apps.size(), 1);
    EXPECT_EQ(inventory.apps[0].sizeBytes, test::diskBytes(notes));
    // The same size reached another way: the sum over all paths less the second name. It fails if
    // hard links are counted twice, and also if both names are skipped.
    EXPECT_EQ(
        inventory.apps[0].sizeBytes, test::allocatedBytes(notes) - test::allocatedBytes(files + "/bin/same"));
}

TEST_F(AppInventoryHomeTest, AnAppsDataThatIsTheUsersRepositoryOrProjectIsNamedSoAndNeverTicked)
{
    const QString nvim = home.filePath(".local/opt/nvim-linux64");
    fill(nvim + "/bin/nvim", 4000);
    fill(nvim + "/share/nvim/runtime/filetype.lua", 3000);
    launcher("nvim", "Neovim", nvim + "/bin/nvim %F");
    // The user's dotfiles, kept in git where Neovim reads its settings.
    fill(home.filePath(".config/nvim/init.lua"));
    // A HEAD file in .git is enough to mark the folder as a repository; its content here is mere
    // filler.
    fill(home.filePath(".config/nvim/.git/HEAD"));
    fill(home.filePath(".local/share/nvim/shada/main.shada"));
    fill(home.filePath(".cache/nvim/luac/init.luac"));
    // Caches, a kind that is ticked, that hold a project and a repository.
    const std::pair<const char*, const char*> caches[] { { "viewer", "package.json" },
        { "player", ".git/HEAD" } };
    // Each pass makes one app with its cache: viewer's holds a project's package.json, player's a
    // repository's .git/HEAD. The marker lies at the place that makes the cache folder itself the
    // project or repository.
    for (const auto& [name, marker] : caches) {
        const QString program = home.filePath(QString("Applications/%1-1.0.AppImage").arg(name));
        fill(program, 10'000);
        launcher(name, name, program);
        fill(home.filePath(QString(".cache/%1/%2").arg(name, marker)));
    }

    const AppInventory inventory = scan();

    using Content = AppDataItem::Content;
    QStringList data;
    QStringList ticked;
    // Collects the items of all three apps together, which is why both lists are sorted before the
    // comparison.
    for (const InstalledApp& app : inventory.apps) {
        for (const AppDataItem& item : app.data)
            data.append(QDir(home.path()).relativeFilePath(item.url) + " | "
                + (item.content == Content::gitRepository  ? "git repository"
                        : item.content == Content::project ? "project"
                                                           : "app data"));
        // The selection consists of item identifiers that are full paths, so they can be shown
        // relative to the home like the data above.
        for (const QString& id : AppRemover::defaultSelection(app))
            ticked.append(QDir(home.path()).relativeFilePath(id));
    }
    data.sort();
    ticked.sort();
    EXPECT_EQ(data,
        QStringList({ ".cache/nvim | app data", ".cache/player | git repository", ".cache/viewer | project",
            ".config/nvim | git repository", ".local/share/nvim | app data" }));
    // Three caches were found and one is ticked. The other two are of the same kind and are kept
    // back by their content alone.
    EXPECT_EQ(ticked, QStringList({ ".cache/nvim" }));
}
