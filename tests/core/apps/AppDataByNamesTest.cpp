/*
 * Builds small homes with apps and data in them, then checks which data folders the inventory
 * gives an app, how surely, and which of them the remover ticks. Each row of the table fills a
 * fresh home through its build function; one parameterised test scans that home, finds the app by
 * name and compares address, data and ticks with the row. The last two tests go on from listing to
 * removal, so there the order of steps is the point: list, change the home or remove, then look at
 * what stayed. Expected paths are relative to the home, which keeps them independent of where it
 * lies.
 */
#include "apps/AppInventory.h"
#include "apps/AppRemover.h"
#include "apps/RemovedApps.h"

#include "HomeAppTrial.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;

namespace {

using Content = AppDataItem::Content;

// A desktop entry of the user's launchers, with the window class its windows carry.
void launcher(const test::HomeAppTrial& home, const QString& id, const QString& name, const QString& program,
    const QString& windowClass = {})
{
    // The program is written as an absolute path in quotes, so a path with spaces stays one
    // argument. Without a window class the StartupWMClass line is left out altogether, not written
    // empty.
    home.file(".local/share/applications/" + id + ".desktop",
        ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + home.path(program) + "\" %F\n"
            + (windowClass.isEmpty() ? QString() : "StartupWMClass=" + windowClass + "\n"))
            .toUtf8());
}

// A Flatpak of the user's installation as flatpak deploys it: its current deployment, the metadata that
// grants it folders of the home (`filesystems`, none when empty), and the desktop entry it exports.
void flatpakApp(test::HomeAppTrial& home, const QString& id, const QString& name, const QString& version,
    const QString& windowClass, const QString& filesystems)
{
    const QString folder
        = home.flatpak.deploy(id, name, version, "user", home.path(".local/share/flatpak"), 20'000);
    // The target is relative and resolves inside the app's own folder, so current leads to the
    // x86_64/stable branch there.
    home.link(".local/share/flatpak/app/" + id + "/current", "x86_64/stable");
    // deploy gives back a full path while file wants one below the home, hence the conversion. A
    // grant such as "home" ends up as the line "filesystems=home;"; without one the Context group
    // still stands, but names no folder.
    home.file(home.relative(folder) + "/x86_64/stable/active/metadata",
        ("[Application]\nname=" + id + "\n\n[Context]\nshared=network;ipc;\n"
            + (filesystems.isEmpty() ? QString() : "filesystems=" + filesystems + ";\n"))
            .toUtf8());
    home.file(".local/share/flatpak/exports/share/applications/" + id + ".desktop",
        ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/usr/bin/flatpak run --branch=stable "
            + id + "\nStartupWMClass=" + windowClass + "\n")
            .toUtf8());
}

// The folders a JetBrains IDE writes for one release of its product.
void releaseFoldersOf(const test::HomeAppTrial& home, const QString& folder)
{
    // One release spreads over the config, cache and data roots, so a matched release gives three
    // expected rows, of which the cache is the one that gets ticked.
    home.file(".config/JetBrains/" + folder + "/options/ide.general.xml", QByteArray(2000, 'x'));
    home.file(".cache/JetBrains/" + folder + "/index/stamps", QByteArray(3000, 'x'));
    home.file(".local/share/JetBrains/" + folder + "/plugins/readme.txt");
}

// The data rows are compared in the order the scan returns them, so a new row has to list them by
// path. The build function takes the home as an argument because the table exists before any test
// has one.
struct DataLayout {
    const char* name;
    std::function<void(test::HomeAppTrial&)> build;
    QString app; // the app the rows are of, by name
    QString url; // where it was found, relative to the home
    // Each item as "path | exact or possibly related | what it holds", relative to the home, by path.
    QStringList data;
    // The test sorts what it finds, so this must be in sorted order too. An empty list means that
    // nothing may be ticked, even where data was found.
    QStringList ticked; // what the window ticks for the removal, relative to the home
};

// Names have to differ from each other once caseName has turned them into test names, since
// GoogleTest refuses duplicates in a suite.
const DataLayout kLayouts[] {
    { "CLion Flatpak in the vendor folder",
        [](test::HomeAppTrial& home) {
            // The "home" grant lets the sandboxed app write the vendor folders, which makes the
            // match exact. Version 2023.3.4 has to be cut to 2023.3 to meet the folder
            // CLion2023.3.
            flatpakApp(home, "com.jetbrains.CLion", "CLion", "2023.3.4", "jetbrains-clion", "home");
            releaseFoldersOf(home, "CLion2023.3");
            // An earlier release, and another product of the vendor beside it: neither is this app's.
            releaseFoldersOf(home, "CLion2023.2");
            // It has the same release number as the app, so matching on 2023.3 alone would wrongly
            // claim it.
            releaseFoldersOf(home, "PyCharm2023.3");
        },
        "CLion", ".local/share/flatpak/app/com.jetbrains.CLion",
        { ".cache/JetBrains/CLion2023.3 | exact | app data",
            ".config/JetBrains/CLion2023.3 | exact | app data",
            ".local/share/JetBrains/CLion2023.3 | exact | app data" },
        { ".cache/JetBrains/CLion2023.3" } },
    { "IntelliJ IDEA unpacked without its product file",
        [](test::HomeAppTrial& home) {
            // The release is written nowhere in this install; the build number in the folder's
            // name has to give it. Build 233 is release 2023.3: 23 for the year, 3 for the release
            // in it.
            home.program(".local/opt/idea-IC-233.14475.28/bin/idea.sh");
            home.file(".local/opt/idea-IC-233.14475.28/lib/app.jar", QByteArray(40'000, 'x'));
            launcher(home, "jetbrains-idea-ce", "IntelliJ IDEA Community Edition",
                ".local/opt/idea-IC-233.14475.28/bin/idea.sh", "jetbrains-idea-ce");
            releaseFoldersOf(home, "IdeaIC2023.3");
            // The other edition's folder of the very same release. The IC in the install folder's
            // name is what tells the two apart.
            releaseFoldersOf(home, "IntelliJIdea2023.3");
        },
        "IntelliJ IDEA Community Edition", ".local/opt/idea-IC-233.14475.28",
        { ".cache/JetBrains/IdeaIC2023.3 | exact | app data",
            ".config/JetBrains/IdeaIC2023.3 | exact | app data",
            ".local/share/JetBrains/IdeaIC2023.3 | exact | app data" },
        { ".cache/JetBrains/IdeaIC2023.3" } },
    { "Godot with a game's saves",
        [](test::HomeAppTrial& home) {
            // The app is a single file, so the address expected below is the program itself and
            // not the Applications folder around it.
            home.program("Applications/Godot_v4.2.1-stable_linux.x86_64");
            launcher(home, "godot", "Godot Engine", "Applications/Godot_v4.2.1-stable_linux.x86_64", "Godot");
            home.file(".local/share/godot/export_templates/4.2.1.stable/linux_release.x86_64",
                QByteArray(50'000, 'x'));
            // One saved game turns the whole .local/share/godot into the user's files, although
            // the far larger export templates lie in it as well. The match stays exact, but the
            // folder isn't ticked.
            home.file(".local/share/godot/app_userdata/Dungeon/savegame.save", "level 7\n");
            home.file(".config/godot/editor_settings-4.tres");
            home.file(".cache/godot/resthumbs/icon.png", QByteArray(4000, 'x'));
            home.file(".local/state/godot/recent.cfg");
        },
        "Godot Engine", "Applications/Godot_v4.2.1-stable_linux.x86_64",
        { ".cache/godot | exact | app data", ".config/godot | exact | app data",
            ".local/share/godot | exact | your files", ".local/state/godot | exact | app data" },
        { ".cache/godot" } },
    { "Unity Hub Flatpak that may write the home",
        [](test::HomeAppTrial& home) {
            // The grant covers this one config folder, which is enough to make it an exact match.
            // It still isn't ticked: being surely the app's own is not sufficient for settings.
            flatpakApp(
                home, "com.unity.UnityHub", "Unity Hub", "3.7.0", "unityhub", "xdg-config/UnityHub:create");
            home.file(".config/UnityHub/projectDir.json");
            // Unity's editor and every game made with it share this one.
            home.file(".config/unity3d/Company/Game/prefs");
        },
        "Unity Hub", ".local/share/flatpak/app/com.unity.UnityHub", { ".config/UnityHub | exact | app data" },
        {} },
    { "Unity Hub Flatpak kept to its sandbox",
        [](test::HomeAppTrial& home) {
            // The same app without a grant: it can't have written outside its sandbox, so the
            // folders of its name in the home drop to possibly related. That also keeps
            // .cache/unityhub from being ticked, cache or not.
            flatpakApp(home, "com.unity.UnityHub", "Unity Hub", "3.7.0", "unityhub", {});
            home.file(".config/UnityHub/projectDir.json");
            home.file(".cache/unityhub/x", QByteArray(3000, 'x'));
            home.file(".var/app/com.unity.UnityHub/config/UnityHub/projectDir.json");
        },
        "Unity Hub", ".local/share/flatpak/app/com.unity.UnityHub",
        { ".cache/unityhub | possibly related | app data", ".config/UnityHub | possibly related | app data",
            ".var/app/com.unity.UnityHub | exact | app data" },
        {} },
    { "STM32CubeIDE in its vendor's folder",
        [](test::HomeAppTrial& home) {
            // The app is the versioned folder, one level below the vendor's "st". Stopping at "st"
            // would take in whatever else the vendor keeps there.
            const QString folder = "st/stm32cubeide_1.15.0/";
            home.program(folder + "stm32cubeide");
            home.file(folder + "stm32cubeide.ini");
            home.file(folder + "icon.xpm");
            home.file(folder + "plugins/org.eclipse.core.runtime.jar", QByteArray(30'000, 'x'));
            home.file(folder + "features/com.st.stm32cube.ide/feature.xml");
            // File name and title both carry 1.15.0 while the cache folder is plain stm32cubeide,
            // so the match must not depend on the version.
            launcher(home, "st-stm32cubeide-1.15.0", "STM32CubeIDE 1.15.0", folder + "stm32cubeide",
                "STM32CubeIDE");
            home.file(".cache/stm32cubeide/p2/index", QByteArray(2000, 'x'));
            // Its workspace is the user's, and no data folder.
            home.file("STM32CubeIDE/workspace_1.15.0/blinky/.project");
        },
        "STM32CubeIDE 1.15.0", "st/stm32cubeide_1.15.0", { ".cache/stm32cubeide | exact | app data" },
        { ".cache/stm32cubeide" } },
};

} // namespace

// GoogleTest makes a new fixture for each row, so no row sees the files of another.
class AppDataByNamesTest : public ::testing::TestWithParam<DataLayout> {
protected:
    test::HomeAppTrial home;
};

TEST_P(AppDataByNamesTest, AnAppsDataIsFoundByTheNamesTheAppUsesAndOnlyItsOwnStartsTicked)
{
    GetParam().build(home);

    const QList<InstalledApp> apps = home.scan();

    // GetParam is static in GoogleTest, which is why a lambda without captures may call it.
    const auto app = std::find_if(
        apps.begin(), apps.end(), [](const InstalledApp& found) { return found.name == GetParam().app; });
    // Ends the test here when the app wasn't found, because everything below dereferences the
    // iterator.
    ASSERT_NE(app, apps.end());
    EXPECT_EQ(home.relative(app->url), GetParam().url);
    QStringList data;
    // Any content other than the user's files or app data reads as "work". No row expects that, so
    // a folder wrongly taken for a repository or project shows up as a difference.
    for (const AppDataItem& item : app->data)
        data.append(home.relative(item.url) + (item.isExactMatch ? " | exact | " : " | possibly related | ")
            + (item.content == Content::usersFiles     ? "your files"
                    : item.content == Content::appData ? "app data"
                                                       : "work"));
    EXPECT_EQ(data, GetParam().data);
    QStringList ticked;
    for (const QString& id : AppRemover::defaultSelection(*app))
        ticked.append(home.relative(id));
    ticked.sort();
    EXPECT_EQ(ticked, GetParam().ticked);
}

// Row names hold spaces and apostrophes, which GoogleTest doesn't accept in test names; caseName
// has to turn them into valid ones.
INSTANTIATE_TEST_SUITE_P(Layouts, AppDataByNamesTest, ::testing::ValuesIn(kLayouts),
    [](const auto& info) { return test::caseName(info.param.name); });

// FooEdit's settings bear only its name, so they stay when it goes; they are listed afterwards under its
// name, never ticked, until the user says. A list of removed apps that can't be read is set aside, never
// lost.
TEST(RemovedAppDataTest, WhatARemovedAppLeavesIsListedAgainByItsNames)
{
    test::HomeAppTrial home;
    home.program(".local/opt/FooEdit/fooedit");
    home.file(".local/opt/FooEdit/lib/libfoo.so", QByteArray(20'000, 'x'));
    launcher(home, "fooedit-app", "FooEdit", ".local/opt/FooEdit/fooedit");
    home.file(".config/FooEdit/settings.json", QByteArray(3000, 'x'));
    // The broken list must be in place before the first scan, so that both reading it and
    // recording the removal have to cope with it.
    home.file(home.home.supportFolder() + "/removed-apps.json", "{ not a list");
    const QList<InstalledApp> before = home.scan();
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(before[0].data.size(), 1);
    // A match by name alone isn't exact, so the preselected items passed to the removal below
    // leave this folder out.
    EXPECT_FALSE(before[0].data[0].isExactMatch);
    EXPECT_TRUE(home.inventory().orphans.isEmpty());

    const AppRemovalOutcome outcome
        = AppRemover::remove(before[0], test::preselectedItems(before[0]), home.home.path(), false, {});

    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join('\n').toStdString();
    // The program and its launcher are gone by now, and "FooEdit" is no reverse-DNS identifier.
    // The group is known from what was recorded at the removal and bears the app's name as its
    // identifier.
    const AppInventory after = home.inventory();
    EXPECT_TRUE(after.apps.isEmpty());
    ASSERT_EQ(after.orphans.size(), 1);
    EXPECT_EQ(after.orphans[0].bundleIdentifier, "FooEdit");
    ASSERT_EQ(after.orphans[0].items.size(), 1);
    EXPECT_EQ(home.relative(after.orphans[0].items[0].url), ".config/FooEdit");
    EXPECT_FALSE(after.orphans[0].items[0].isExactMatch);
    EXPECT_EQ(after.orphans[0].items[0].sizeBytes, before[0].data[0].sizeBytes);
    // Exactly one copy is expected after the listings and the removal: the broken file is set
    // aside once, not again at each reading.
    const QStringList aside = QDir(home.path(home.home.supportFolder()))
                                  .entryList({ "removed-apps.json.unreadable-*" }, QDir::Files);
    EXPECT_EQ(aside.size(), 1);

    // Installed again, the app owns its folder again.
    home.program(".local/opt/FooEdit/fooedit");
    // Same program path and same launcher as before the removal, so the folder has to move from
    // the left-behind groups back to the app.
    launcher(home, "fooedit-app", "FooEdit", ".local/opt/FooEdit/fooedit");
    const AppInventory again = home.inventory();
    EXPECT_TRUE(again.orphans.isEmpty());
    ASSERT_EQ(again.apps.size(), 1);
    EXPECT_EQ(again.apps[0].data.size(), 1);
}

// A repository made in an app's data after it was listed holds that item back, named; what stays is not
// counted as freed, by the app's remover and by the left-behind remover alike.
TEST(AppDataLookAgainTest, ARepositoryMadeInListedDataAfterTheListingKeepsIt)
{
    test::HomeAppTrial home;
    home.program("Applications/Viewer-1.0.AppImage");
    launcher(home, "viewer", "Viewer", "Applications/Viewer-1.0.AppImage", "viewer");
    home.file(".cache/viewer/thumbs/a.png", QByteArray(8000, 'x'));
    home.file(".cache/com.gone.tool/blob", QByteArray(8000, 'x'));
    const AppInventory listed = home.inventory();
    ASSERT_EQ(listed.apps.size(), 1);
    // A reference into listed, which therefore has to outlive both removals below.
    const InstalledApp& viewer = listed.apps[0];
    ASSERT_EQ(test::preselectedItems(viewer).size(), 1);
    ASSERT_EQ(listed.orphans.size(), 1);
    // Made between listing and removal. The listed items still describe the folders as they were,
    // so a removal that relied on them would take the repositories along.
    home.repository(".cache/viewer/thumbs/clone");
    // Three levels down, so a look at the item's top level alone would miss it.
    home.repository(".cache/com.gone.tool/deep/down/work");

    const AppRemovalOutcome outcome
        = AppRemover::remove(viewer, test::preselectedItems(viewer), home.home.path(), false, {});
    const TrashOutcome leftBehind = AppRemover::removeData(listed.orphans[0].items, home.home.path());

    // The app itself goes even though its data is held back. The freed size is the program's
    // alone, without the 8000 bytes of the picture that stayed in the cache.
    EXPECT_TRUE(outcome.appMethod.has_value());
    EXPECT_TRUE(outcome.trashedData.isEmpty());
    EXPECT_EQ(outcome.freedBytes, viewer.sizeBytes);
    // The app's outcome puts the folder's name before the reason; the left-behind outcome below
    // carries the bare reason. Both give the repository's path relative to the item.
    EXPECT_EQ(outcome.failures,
        QStringList({ "viewer: Not moved: it changed since the scan: holds the repository thumbs/clone" }));
    EXPECT_TRUE(leftBehind.trashed.isEmpty());
    ASSERT_EQ(leftBehind.failures.size(), 1);
    EXPECT_EQ(leftBehind.failures[0].message,
        "Not moved: it changed since the scan: holds the repository deep/down/work");
    EXPECT_TRUE(QFileInfo::exists(home.path(".cache/viewer/thumbs/clone/.git")));
    EXPECT_TRUE(QFileInfo::exists(home.path(".cache/com.gone.tool/deep/down/work/.git")));
}
