/*
 * Builds homes holding IDE and editor installs, or just the data such programs leave, and checks
 * which folders the inventory ties to an app, which it offers as left behind and which survive
 * removal. Install and data are written by separate helpers, so a row can have either without the
 * other. The test compares both lists first, then removes the apps with their exact items, then
 * the groups left behind, checks what stayed and puts the Trash back. The digest taken after
 * building is what the home must equal at the end.
 */
#include "apps/AppInventory.h"
#include "apps/AppRemover.h"

#include "HomeAppTrial.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;

namespace {

// A home with IDEs installed or removed: what each installed app lists as its data, what the inventory
// offers as left behind, and what must stay whatever the user ticks.
struct IdeHomeCase {
    const char* name;
    // Runs before the digest is taken, so whatever it writes is part of what must be back at the
    // end.
    std::function<void(const test::HomeAppTrial&)> build;
    // Has to be in sorted order, because the test sorts its own list and compares the two as they
    // stand: for one app, .cache comes before .config and .config before .local.
    QStringList data; // "<app>: <path> <exact|possibly related> <content>", paths relative to the home
    // Sorted as well. An empty list claims that nothing is offered, which is the point of several
    // rows.
    QStringList leftBehind; // "<group>: <path>"
    QStringList kept; // paths that stay after every app and every group went with all they may tick
};

// GoogleTest finds this function through the type's namespace when it prints a parameter; without
// it a failing row would be shown as raw bytes.
void PrintTo(const IdeHomeCase& row, std::ostream* out)
{
    *out << row.name;
}

// Gives the words that end the rows' data strings. There is no default branch, so a compiler that
// warns about unhandled enumerators points here when one is added; such a value would return an
// empty string and match no row.
QString contentName(AppDataItem::Content content)
{
    switch (content) {
    case AppDataItem::Content::appData:
        return "data";
    case AppDataItem::Content::gitRepository:
        return "repository";
    case AppDataItem::Content::project:
        return "project";
    case AppDataItem::Content::usersFiles:
        return "your files";
    }
    return {};
}

// An IDE unpacked from its tarball, with its launcher and the product-info.json that names its data.
void jetBrainsIde(const test::HomeAppTrial& home, const QString& folder, const QString& program,
    const QString& name, const QString& dataName)
{
    home.program(folder + "/bin/" + program);
    home.file(folder + "/lib/app.jar", QByteArray(4000, 'j'));
    // The dataDirectoryName has to be the same string the row passes to jetBrainsData. In the
    // first row that is CLion2024.1, while the install's own folder is clion-2024.1, so the folder
    // name alone does not give it.
    home.file(folder + "/product-info.json",
        ("{\"name\":\"" + name + "\",\"version\":\"2024.1\",\"dataDirectoryName\":\"" + dataName
            + "\",\"productVendor\":\"JetBrains\"}\n")
            .toUtf8());
    // section keeps what stands before the first dot, so clion.sh gives the launcher id
    // jetbrains-clion.
    home.launcher("jetbrains-" + program.section('.', 0, 0), name, home.path(folder + "/bin/" + program));
}

// What a product version of JetBrains keeps in the three places.
void jetBrainsData(const test::HomeAppTrial& home, const QString& dataName)
{
    home.file(".config/JetBrains/" + dataName + "/options/ide.general.xml");
    home.file(".local/share/JetBrains/" + dataName + "/plugins/rust/lib/rust.jar", QByteArray(3000, 'r'));
    home.file(".cache/JetBrains/" + dataName + "/index/x.dat", QByteArray(5000, 'i'));
}

// The lines expected for the three folders jetBrainsData writes, already in the order the test
// sorts them into.
QStringList jetBrainsDataOf(const QString& app, const QString& dataName)
{
    return { app + ": .cache/JetBrains/" + dataName + " exact data",
        app + ": .config/JetBrains/" + dataName + " exact data",
        app + ": .local/share/JetBrains/" + dataName + " exact data" };
}

void vsCodeInstall(const test::HomeAppTrial& home)
{
    home.program("VSCode-linux-x64/code");
    home.file("VSCode-linux-x64/libffmpeg.so", QByteArray(3000, 'x'));
    // The dataFolderName is the folder vsCodeExtensions fills, so the rows with an install expect
    // .vscode among the editor's own data.
    home.file("VSCode-linux-x64/resources/app/product.json",
        "{\"nameShort\":\"Code\",\"applicationName\":\"code\",\"dataFolderName\":\".vscode\"}\n");
    home.launcher("code", "Visual Studio Code", home.path("VSCode-linux-x64/code"));
}

// Extensions as the editor installs them: each a project by its package.json, and the editor's by the
// manifest it wrote.
void vsCodeExtensions(const test::HomeAppTrial& home)
{
    home.file(".vscode/argv.json", "{}\n");
    for (const char* extension : { "ms-python.python-2024.1.0", "rust-lang.rust-analyzer-0.3.1" }) {
        home.file(QString(".vscode/extensions/%1/package.json").arg(extension), "{}\n");
        home.file(QString(".vscode/extensions/%1/.vsixmanifest").arg(extension), "<PackageManifest/>\n");
        home.file(QString(".vscode/extensions/%1/dist/main.js").arg(extension), QByteArray(2000, 'e'));
    }
}

} // namespace

class IdeDataTest : public ::testing::TestWithParam<IdeHomeCase> { };

TEST_P(IdeDataTest, EachIdeListsExactlyItsOwnDataAndLeftBehindDataOfRemovedOnes)
{
    test::HomeAppTrial home;
    GetParam().build(home);
    // The digest leaves out the Trash and the program's records, so what the removals write there
    // does not upset the comparison at the end.
    const QMap<QString, QByteArray> before = home.digest();

    const AppInventory inventory = home.inventory();

    // An app without data adds no line, so an empty list holds both when no app is found and when
    // those found have nothing.
    QStringList data;
    for (const InstalledApp& app : inventory.apps)
        for (const AppDataItem& item : app.data)
            data.append(app.name + ": " + home.relative(item.url)
                + (item.isExactMatch ? " exact " : " possibly related ") + contentName(item.content));
    data.sort();
    EXPECT_EQ(data, GetParam().data);
    QStringList leftBehind;
    for (const OrphanedAppData& orphan : inventory.orphans)
        for (const AppDataItem& item : orphan.items)
            leftBehind.append(orphan.bundleIdentifier + ": " + home.relative(item.url));
    leftBehind.sort();
    EXPECT_EQ(leftBehind, GetParam().leftBehind);
    // Size and items have to agree: an app that lists data must count more than zero bytes, and
    // one that lists none must count zero.
    for (const InstalledApp& app : inventory.apps)
        EXPECT_EQ(app.dataBytes() > 0, !app.data.isEmpty()) << app.name.toStdString();

    // As a user who ticks everything they may: every exact item of every app, every group left behind.
    EXPECT_EQ(home.removeEveryApp(test::everyExactItem), QStringList());
    // Scans afresh with the apps already gone, so data of a removed app that was not ticked can
    // turn up as a group here. The kept paths are therefore checked after both removals.
    home.removeEveryLeftBehindGroup();
    // Has to come before the Trash is put back, since afterwards a path wrongly removed would
    // exist again.
    for (const QString& relative : GetParam().kept)
        EXPECT_TRUE(QFileInfo(home.path(relative)).exists()) << relative.toStdString();
    home.expectKeptAndHomeBack({}, before);
}

INSTANTIATE_TEST_SUITE_P(Homes, IdeDataTest,
    ::testing::Values(
        IdeHomeCase { "an installed CLion beside a removed GoLand's data",
            [](const test::HomeAppTrial& home) {
                jetBrainsIde(home, "opt/clion-2024.1", "clion.sh", "CLion", "CLion2024.1");
                jetBrainsData(home, "CLion2024.1");
                // No install in this home names GoLand2024.1, so its folders may be offered
                // although another product of the same vendor is installed.
                jetBrainsData(home, "GoLand2024.1");
                home.file(".config/JetBrains/GoLand2024.1/scratches/scratch.go", "package main\n");
                // What the vendor's folders hold for every product, and a name that only ends in a version.
                home.file(".config/JetBrains/consentOptions/accepted");
                home.file(".local/share/JetBrains/Toolbox/state.json");
                home.file(".config/JetBrains/Notes2024.1/todo.md");
            },
            // GoLand's settings hold the user's scratch file: they stay.
            jetBrainsDataOf("CLion", "CLion2024.1"),
            { "JetBrains/GoLand2024.1: .cache/JetBrains/GoLand2024.1",
                "JetBrains/GoLand2024.1: .local/share/JetBrains/GoLand2024.1" },
            { ".config/JetBrains/consentOptions/accepted", ".local/share/JetBrains/Toolbox/state.json",
                ".config/JetBrains/Notes2024.1/todo.md",
                ".config/JetBrains/GoLand2024.1/scratches/scratch.go" } },
        IdeHomeCase { "an IDE whose folder stays for the user's note beside it",
            [](const test::HomeAppTrial& home) {
                // This install lies below .local/share/JetBrains, where its data folder
                // Rider2024.1 lies too, so the scan has to tell program and data apart within one
                // vendor folder.
                jetBrainsIde(
                    home, ".local/share/JetBrains/Toolbox/apps/rider", "rider.sh", "Rider", "Rider2024.1");
                // The note lies inside the install folder. The kept list names lib/app.jar as
                // well: the whole folder stays, not just the note, while the app's three data
                // folders are still listed as exact.
                home.file(".local/share/JetBrains/Toolbox/apps/rider/my-notes.md");
                jetBrainsData(home, "Rider2024.1");
            },
            jetBrainsDataOf("Rider", "Rider2024.1"), {},
            { ".local/share/JetBrains/Toolbox/apps/rider/my-notes.md",
                ".local/share/JetBrains/Toolbox/apps/rider/lib/app.jar" } },
        IdeHomeCase { "a version installed without a launcher, and one holding the user's repository",
            [](const test::HomeAppTrial& home) {
                // Written with file, so it is not made executable, and no launcher points to it.
                // No app is expected to list the data, yet none of the GoLand2024.1 folders may be
                // offered, because the product-info.json below still names them.
                home.file("goland-2024.1/bin/goland.sh");
                home.file("goland-2024.1/product-info.json",
                    "{\"name\":\"GoLand\",\"dataDirectoryName\":\"GoLand2024.1\"}\n");
                jetBrainsData(home, "GoLand2024.1");
                jetBrainsData(home, "PyCharm2023.3");
                home.repository(".local/share/JetBrains/PyCharm2023.3/scratches");
            },
            // The folder that holds the repository stays; the version's settings and caches are its own.
            {},
            { "JetBrains/PyCharm2023.3: .cache/JetBrains/PyCharm2023.3",
                "JetBrains/PyCharm2023.3: .config/JetBrains/PyCharm2023.3" },
            { ".config/JetBrains/GoLand2024.1/options/ide.general.xml",
                ".local/share/JetBrains/PyCharm2023.3/scratches/notes.md" } },
        IdeHomeCase { "a removed GoLand's data while an IDE is installed as a Flatpak",
            [](const test::HomeAppTrial& home) {
                // In the first row GoLand folders are offered beside an unpacked CLion. Here the
                // other IDE is a Flatpak, and the same folders have to stay out of the list.
                jetBrainsData(home, "GoLand2024.1");
                // What the Flatpak exports for the desktop's menus.
                home.file(".local/share/flatpak/exports/share/applications/com.jetbrains.CLion.desktop",
                    "[Desktop Entry]\nType=Application\nName=CLion\nExec=/usr/bin/flatpak run "
                    "com.jetbrains.CLion\n");
            },
            {}, {}, { ".config/JetBrains/GoLand2024.1/options/ide.general.xml" } },
        IdeHomeCase { "an installed editor's extensions folder",
            [](const test::HomeAppTrial& home) {
                vsCodeInstall(home);
                vsCodeExtensions(home);
                // Adds the second folder this row expects. The last row installs the same editor
                // without this file and so expects .vscode alone.
                home.file(".config/Code/User/settings.json");
            },
            { "Visual Studio Code: .config/Code exact data", "Visual Studio Code: .vscode exact data" }, {},
            {} },
        IdeHomeCase { "a removed editor's extensions folder",
            [](const test::HomeAppTrial& home) { vsCodeExtensions(home); }, {}, { ".vscode: .vscode" }, {} },
        IdeHomeCase { "an extension the user is writing in a removed editor's folder",
            [](const test::HomeAppTrial& home) {
                vsCodeExtensions(home);
                // Unlike the extensions vsCodeExtensions writes, this one has a package.json but
                // no .vsixmanifest. That one folder is enough to keep the whole of .vscode from
                // being offered, which the row above does offer.
                home.file(".vscode/extensions/me.my-ext/package.json", "{}\n");
                home.file(".vscode/extensions/me.my-ext/src/extension.ts");
            },
            {}, {}, { ".vscode/extensions/me.my-ext/src/extension.ts" } },
        IdeHomeCase { "an extension the user is writing in an installed editor's folder",
            [](const test::HomeAppTrial& home) {
                vsCodeInstall(home);
                vsCodeExtensions(home);
                // A repository two folders down changes the content shown for .vscode from data to
                // repository, while the item stays an exact match. everyExactItem looks at the
                // match alone, so the folder is among the items removed and has to come back from
                // the Trash.
                home.repository(".vscode/extensions/me.my-ext");
            },
            { "Visual Studio Code: .vscode exact repository" }, {}, {} }),
    [](const ::testing::TestParamInfo<IdeHomeCase>& info) { return test::caseName(info.param.name); });
