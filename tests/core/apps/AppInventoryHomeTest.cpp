#include "apps/AppInventory.h"

#include "FakeFlatpak.h"
#include "support/AllocatedBytes.h"
#include "support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using Kind = AppDataItem::Kind;

namespace {

// One app as a line, so that a failure shows what was found.
QString described(const InstalledApp& app)
{
    return QStringList { app.name, toString(app.source), app.bundleIdentifier.value_or("-"),
        app.version.value_or("-"), app.flatpakInstallation.value_or("-"),
        app.desktopEntry ? QFileInfo(*app.desktopEntry).fileName() : "-" }
        .join(" | ");
}

} // namespace

class AppInventoryHomeTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakeTools tools;
    test::FakeFlatpak flatpak { tools };
    QString systemFlatpaks = home.makeDir("system/flatpak");

    void fill(const QString& path, qint64 bytes = 100) const
    {
        ASSERT_FALSE(
            home.writeFile(QDir(home.path()).relativeFilePath(path), QByteArray(bytes, 'x')).isEmpty());
    }
    // A Flatpak deployed in its installation's folder with a program of `bytes`.
    QString installFlatpak(const QString& id, const QString& name, const QString& version,
        const QString& installation, qint64 bytes)
    {
        return flatpak.deploy(id, name, version, installation,
            installation == "user" ? home.filePath(".local/share/flatpak") : systemFlatpaks, bytes);
    }
    void launcher(
        const QString& id, const QString& name, const QString& exec, const QString& extra = {}) const
    {
        home.writeFile(".local/share/applications/" + id + ".desktop",
            ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra).toUtf8());
    }
    AppInventory scan(const QSet<QString>& registered = {}) const
    {
        AppInventory::Platform platform { [](const QString&) { return std::optional<QString>(); },
            [](const QString&) { return std::optional<QDateTime>(); },
            [registered](const QString& id) { return registered.contains(id); } };
        platform.systemFlatpaks = systemFlatpaks;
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
    flatpak.install("org.example.Extra", "Extra", "1", "extra", home.filePath("elsewhere"));
    fill(home.filePath(".var/app/org.example.Extra/config"));

    const QString editor = home.filePath("Applications/Editor-2.1-x86_64.AppImage");
    fill(editor, 100'000);
    launcher("org.example.Editor", "Editor", "\"" + editor + "\" %U");
    fill(home.filePath(".config/org.example.Editor/settings.json"));
    fill(home.filePath(".local/share/Editor/state"));
    fill(home.filePath(".cache/editor/blob"));
    fill(home.filePath(".local/share/org.example.Editor.helper/x"));
    const QString viewer = home.filePath("Applications/Viewer-1.0.AppImage");
    fill(viewer, 10'000);
    // Launchers that are not of home applications: a system program, a hidden one, a missing program.
    launcher("system-tool", "System Tool", "/usr/bin/true");
    fill(home.filePath("bin/hidden"));
    launcher("hidden", "Hidden", home.filePath("bin/hidden"), "Hidden=true\n");
    launcher("gone", "Gone", home.filePath("bin/gone"));

    const AppInventory inventory = scan();

    QStringList apps;
    for (const InstalledApp& app : inventory.apps)
        apps.append(described(app));
    EXPECT_EQ(apps,
        QStringList({ "Paint | flatpak | org.example.Paint | - | system | -",
            "Editor | home | org.example.Editor | - | - | org.example.Editor.desktop",
            "Notes | flatpak | org.example.Notes | 3.2 | user | -", "Viewer | home | - | - | - | -" }));
    ASSERT_EQ(inventory.apps.size(), 4);
    EXPECT_EQ(inventory.apps[0].url, paint);
    EXPECT_EQ(inventory.apps[0].sizeBytes, test::allocatedBytes(paint));
    EXPECT_TRUE(inventory.apps[0].data.isEmpty());
    EXPECT_EQ(inventory.apps[1].url, editor);
    EXPECT_EQ(inventory.apps[1].sizeBytes, test::allocatedBytes(editor));
    const QString config = home.filePath(".config/org.example.Editor");
    const QString cache = home.filePath(".cache/editor");
    const QString share = home.filePath(".local/share/Editor");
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

TEST_F(AppInventoryHomeTest, LeftBehindSandboxesAndIdentifierFoldersFormGroups)
{
    fill(home.filePath(".var/app/org.gone.Game/data/save"), 50'000);
    fill(home.filePath(".var/app/org.gone.Game/cache/x"));
    fill(home.filePath(".config/org.gone.Game/settings"));
    fill(home.filePath(".config/com.gone.tool/config"));
    fill(home.filePath(".cache/org.registered.App/blob"));
    fill(home.filePath(".local/share/notanid/x"));
    fill(home.filePath(".local/share/org.apple.thing.x/x"));

    const AppInventory inventory = scan({ "org.registered.App" });

    ASSERT_EQ(inventory.orphans.size(), 2);
    EXPECT_EQ(inventory.orphans[0].bundleIdentifier, "org.gone.Game");
    QStringList items;
    for (const AppDataItem& item : inventory.orphans[0].items)
        items.append(QDir(home.path()).relativeFilePath(item.url));
    EXPECT_EQ(items, QStringList({ ".config/org.gone.Game", ".var/app/org.gone.Game" }));
    EXPECT_EQ(inventory.orphans[1].bundleIdentifier, "com.gone.tool");
}

TEST_F(AppInventoryHomeTest, SandboxesAreNotLeftBehindWhenTheFlatpaksCannotBeListed)
{
    installFlatpak("org.example.Notes", "Notes", "3.2", "user", 1000);
    fill(home.filePath(".var/app/org.example.Notes/data"));
    fill(home.filePath(".config/com.gone.tool/config"));
    flatpak.scenario("fail");

    const AppInventory inventory = scan();

    EXPECT_TRUE(inventory.apps.isEmpty());
    ASSERT_EQ(inventory.orphans.size(), 1);
    EXPECT_EQ(inventory.orphans[0].bundleIdentifier, "com.gone.tool");
}

TEST(FlatpakListTest, ReadsTheTabSeparatedColumnsAndSkipsWhatIsNoApplication)
{
    const QByteArray output = "org.example.Notes\tNotes\t3.2\tuser\n"
                              "org.example.Paint\tPaint\t\tsystem\n"
                              "org.example.Blank\t\t\tuser\n"
                              "Application ID\tName\tVersion\tInstallation\n"
                              "-rf.example.App\tBad\t1\tuser\n"
                              "org.example.Short\tShort\n"
                              "\n";
    EXPECT_EQ(FlatpakService::parseList(output),
        QList<FlatpakService::ListedApp>({ { "org.example.Notes", "Notes", QString("3.2"), "user" },
            { "org.example.Paint", "Paint", std::nullopt, "system" },
            { "org.example.Blank", "org.example.Blank", std::nullopt, "user" } }));
}
