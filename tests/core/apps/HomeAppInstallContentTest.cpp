#include "apps/AppInventory.h"
#include "apps/AppRemover.h"

#include "HomeAppTrial.h"
#include "support/TestNames.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTime>
#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;

namespace {

// An app's folder named after it that holds what the user put there later: only its program and launchers
// go, and the folder stays with what may be the user's named.
struct UsersFilesCase {
    const char* name;
    std::function<void(const test::HomeAppTrial&)> build;
    QString app; // url | shared folder, relative to the home
    QStringList mayBeUsers; // relative to the shared folder
    QStringList trashed; // everything the Trash holds once every app went, relative to the home
};

void PrintTo(const UsersFilesCase& row, std::ostream* out)
{
    *out << row.name;
}

void torBrowser(const test::HomeAppTrial& home)
{
    home.program("Applications/tor-browser/Browser/start-tor-browser");
    home.program("Applications/tor-browser/Browser/firefox");
    home.file("Applications/tor-browser/Browser/libxul.so", QByteArray(4000, 'x'));
    home.file("Applications/tor-browser/Browser/omni.ja", QByteArray(3000, 'x'));
    home.file("Applications/tor-browser/Browser/fonts/NotoSans.ttf");
    home.file("Applications/tor-browser/Browser/TorBrowser/Docs/ChangeLog.txt");
    home.file("Applications/tor-browser/start-tor-browser.desktop",
        "[Desktop Entry]\nType=Application\nName=Tor Browser\nExec=./Browser/start-tor-browser\n");
    home.launcher(
        "torbrowser", "Tor Browser", home.path("Applications/tor-browser/Browser/start-tor-browser"));
}

void firefox(const test::HomeAppTrial& home)
{
    home.program("firefox/firefox");
    home.file("firefox/libxul.so", QByteArray(6000, 'x'));
    home.file("firefox/application.ini");
    home.file("firefox/precomplete");
    home.file("firefox/browser/chrome/icons/default/default128.png");
    home.link(".local/bin/firefox", home.path("firefox/firefox"));
    home.launcher("firefox", "Firefox", home.path("firefox/firefox"));
}

// An Electron app as its tarball unpacks: the runtime's files at its top, and bundled extensions that each
// carry a package.json in its resources.
void vsCode(const test::HomeAppTrial& home)
{
    home.program("VSCode-linux-x64/code");
    home.file("VSCode-linux-x64/libffmpeg.so", QByteArray(3000, 'x'));
    home.file("VSCode-linux-x64/icudtl.dat", QByteArray(2000, 'x'));
    home.file("VSCode-linux-x64/vk_swiftshader_icd.json");
    home.file("VSCode-linux-x64/resources.pak");
    home.file("VSCode-linux-x64/LICENSES.chromium.html");
    home.file("VSCode-linux-x64/resources/app/package.json");
    home.file("VSCode-linux-x64/resources/app/extensions/git/package.json");
    home.file("VSCode-linux-x64/resources/app/extensions/git/dist/main.js");
    home.file("VSCode-linux-x64/resources/app/node_modules/ws/package.json");
    home.file("VSCode-linux-x64/code.png");
    home.file("VSCode-linux-x64/icon.xpm");
    home.file("VSCode-linux-x64/code-symbolic_256x256.svg");
    home.launcher("code", "Visual Studio Code", home.path("VSCode-linux-x64/code"));
}

const QDateTime unpackedAt = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

const QStringList firefoxProgramAndLaunchers { ".local/bin/firefox",
    ".local/share/applications/firefox.desktop", "firefox/firefox" };

} // namespace

class HomeAppUsersFilesTest : public ::testing::TestWithParam<UsersFilesCase> { };

TEST_P(HomeAppUsersFilesTest, OnlyTheProgramAndItsLaunchersGoAndTheFolderIsNamedWithTheUsersFiles)
{
    test::HomeAppTrial home;
    GetParam().build(home);
    const QMap<QString, QByteArray> before = home.digest();

    const QList<InstalledApp> apps = home.scan();

    ASSERT_EQ(apps.size(), 1);
    const InstalledApp& app = apps.first();
    EXPECT_EQ(home.relative(app.url) + " | " + (app.sharedFolder ? home.relative(*app.sharedFolder) : "-"),
        GetParam().app);
    QStringList named;
    for (const QString& path : app.mayBeUsers)
        named.append(QDir(app.sharedFolder.value_or(home.home.path())).relativeFilePath(path));
    EXPECT_EQ(named, GetParam().mayBeUsers);

    EXPECT_EQ(home.removeEveryApp(test::preselectedItems), QStringList());
    EXPECT_EQ(home.trashed(), GetParam().trashed);
    home.expectKeptAndHomeBack({}, before);
}

INSTANTIATE_TEST_SUITE_P(Homes, HomeAppUsersFilesTest,
    ::testing::Values(UsersFilesCase { "a browser's downloads in its own folder",
                          [](const test::HomeAppTrial& home) {
                              torBrowser(home);
                              home.file("Applications/tor-browser/Browser/Downloads/holiday.jpg");
                              home.file("Applications/tor-browser/Browser/Downloads/papers.zip");
                              home.file("Applications/tor-browser/Browser/Downloads/song.mp3");
                          },
                          "Applications/tor-browser/Browser/start-tor-browser | Applications/tor-browser",
                          { "Browser/Downloads" },
                          { ".local/share/applications/torbrowser.desktop",
                              "Applications/tor-browser/Browser/start-tor-browser" } },
        UsersFilesCase { "notes, a spreadsheet, a photo and a key beside the program",
            [](const test::HomeAppTrial& home) {
                firefox(home);
                home.file("firefox/notes.md");
                home.file("firefox/bank-2024.csv");
                home.file("firefox/holiday.jpg");
                home.file("firefox/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
            },
            "firefox/firefox | firefox", { "bank-2024.csv", "holiday.jpg", "id_ed25519", "notes.md" },
            { ".local/bin/firefox", ".local/share/applications/firefox.desktop", "firefox/firefox" } },
        UsersFilesCase { "a photo copied with every mode bit",
            [](const test::HomeAppTrial& home) {
                firefox(home);
                home.program("firefox/holiday.jpg");
            },
            "firefox/firefox | firefox", { "holiday.jpg" },
            { ".local/bin/firefox", ".local/share/applications/firefox.desktop", "firefox/firefox" } },
        UsersFilesCase { "an install made only of its own kinds of files",
            [](const test::HomeAppTrial& home) {
                torBrowser(home);
                home.home.makeDir("Applications/tor-browser/Browser/Downloads");
            },
            "Applications/tor-browser | -", {},
            { ".local/share/applications/torbrowser.desktop", "Applications/tor-browser" } },
        // Kinds an install keeps in its subfolders are the user's at its top.
        UsersFilesCase { "an export, credentials, a photo, a page, a script and a wallet beside the program",
            [](const test::HomeAppTrial& home) {
                firefox(home);
                for (const char* name : { "bank-export-2024.json", "gcp-credentials.json", "holiday-2024.png",
                         "saved-article.html", "my_tool.py", "wallet.dat", "firefox-screenshot.png" })
                    home.file(QString("firefox/") + name);
            },
            "firefox/firefox | firefox",
            { "bank-export-2024.json", "firefox-screenshot.png", "gcp-credentials.json", "holiday-2024.png",
                "my_tool.py", "saved-article.html", "wallet.dat" },
            firefoxProgramAndLaunchers },
        UsersFilesCase { "credentials among the install's own kinds in a subfolder",
            [](const test::HomeAppTrial& home) {
                firefox(home);
                home.file("firefox/browser/defaults/gcp-credentials.json");
            },
            "firefox/firefox | firefox", { "browser/defaults/gcp-credentials.json" },
            firefoxProgramAndLaunchers },
        UsersFilesCase { "a plugin project and a repository deep in the app's folder",
            [](const test::HomeAppTrial& home) {
                firefox(home);
                home.file("firefox/share/plugins/my-plugin/package.json", "{\"name\":\"my-plugin\"}\n");
                home.file("firefox/share/plugins/my-plugin/index.js");
                home.repository("firefox/browser/features/my-fork");
            },
            "firefox/firefox | firefox", { "browser/features/my-fork", "share/plugins/my-plugin" },
            firefoxProgramAndLaunchers },
        UsersFilesCase { "a project right inside the app's folder",
            [](const test::HomeAppTrial& home) {
                firefox(home);
                home.file("firefox/my-extension/package.json", "{}\n");
            },
            "firefox/firefox | firefox", { "my-extension" }, firefoxProgramAndLaunchers },
        UsersFilesCase { "a Python the install ships in its parts folder",
            [](const test::HomeAppTrial& home) {
                home.program("opt/modeler/bin/modeler");
                home.file("opt/modeler/lib/python3.11/site-packages/numpy/setup.py");
                home.file("opt/modeler/lib/python3.11/site-packages/numpy/core.so", QByteArray(3000, 'n'));
                home.launcher("modeler", "Modeler", home.path("opt/modeler/bin/modeler"));
            },
            "opt/modeler | -", {}, { ".local/share/applications/modeler.desktop", "opt/modeler" } },
        UsersFilesCase { "an Electron app's bundled extensions and runtime files",
            [](const test::HomeAppTrial& home) { vsCode(home); }, "VSCode-linux-x64 | -", {},
            { ".local/share/applications/code.desktop", "VSCode-linux-x64" } },
        UsersFilesCase { "a repository among an Electron app's bundled extensions",
            [](const test::HomeAppTrial& home) {
                vsCode(home);
                home.repository("VSCode-linux-x64/resources/app/extensions/mine");
            },
            "VSCode-linux-x64/code | VSCode-linux-x64", { "resources/app/extensions/mine" },
            { ".local/share/applications/code.desktop", "VSCode-linux-x64/code" } },
        // An install's files carry the time it was built or last updated; what came later is not its own.
        UsersFilesCase { "a file of the install's own kind written after it was unpacked",
            [](const test::HomeAppTrial& home) {
                firefox(home);
                home.dated("firefox", unpackedAt);
                home.file("firefox/browser/defaults/preferences/user.js", "user_pref(\"a\", 1);\n");
            },
            "firefox/firefox | firefox", { "browser/defaults/preferences/user.js" },
            firefoxProgramAndLaunchers },
        UsersFilesCase { "an install whose updater rewrote its program and some libraries",
            [](const test::HomeAppTrial& home) {
                firefox(home);
                home.dated("firefox", unpackedAt);
                home.dated("firefox/firefox", unpackedAt.addDays(90));
                home.dated("firefox/libxul.so", unpackedAt.addDays(90));
            },
            "firefox | -", {},
            { ".local/bin/firefox", ".local/share/applications/firefox.desktop", "firefox" } },
        UsersFilesCase { "a start script untouched since long before the libraries it starts",
            [](const test::HomeAppTrial& home) {
                home.program("opt/tool/bin/tool.sh");
                for (const char* jar : { "app.jar", "util.jar", "platform.jar" })
                    home.file(QString("opt/tool/lib/") + jar);
                home.file("opt/tool/resources/messages.properties");
                home.launcher("tool", "Tool", home.path("opt/tool/bin/tool.sh"));
                home.dated("opt/tool", unpackedAt);
                home.dated("opt/tool/bin/tool.sh", unpackedAt.addYears(-5));
            },
            "opt/tool | -", {}, { ".local/share/applications/tool.desktop", "opt/tool" } }),
    [](const ::testing::TestParamInfo<UsersFilesCase>& info) { return test::caseName(info.param.name); });

// Every name an app goes by finds its data, whatever its case: its desktop id, its windows' class, its
// name, its program's name.
struct DataNameCase {
    const char* name;
    QString desktopId;
    QString entryExtra; // more lines of its desktop entry
    QString folder; // its data folder in ~/.config
    bool exact;
};

void PrintTo(const DataNameCase& row, std::ostream* out)
{
    *out << row.name;
}

class HomeAppDataNamesTest : public ::testing::TestWithParam<DataNameCase> { };

TEST_P(HomeAppDataNamesTest, TheAppsDataIsFoundByEveryNameIgnoringCase)
{
    test::HomeAppTrial home;
    home.program("VSCode-linux-x64/code");
    home.file("VSCode-linux-x64/resources/app/main.js");
    home.file("VSCode-linux-x64/libffmpeg.so", QByteArray(3000, 'x'));
    home.file(".local/share/applications/" + GetParam().desktopId + ".desktop",
        ("[Desktop Entry]\nType=Application\nName=Visual Studio Code\nExec="
            + home.path("VSCode-linux-x64/code") + " %F\n" + GetParam().entryExtra)
            .toUtf8());
    home.file(".config/" + GetParam().folder + "/settings.json", QByteArray(5000, 's'));
    home.file(".config/Unrelated/settings.json");

    const QList<InstalledApp> apps = home.scan();

    ASSERT_EQ(apps.size(), 1);
    QStringList data;
    for (const AppDataItem& item : apps.first().data)
        data.append(home.relative(item.url) + (item.isExactMatch ? " exact" : " possibly related"));
    EXPECT_EQ(data,
        QStringList { ".config/" + GetParam().folder + (GetParam().exact ? " exact" : " possibly related") });
    EXPECT_GT(apps.first().dataBytes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, HomeAppDataNamesTest,
    ::testing::Values(DataNameCase { "desktop id in another case", "code", "", "Code", true },
        DataNameCase { "windows class", "vscode", "StartupWMClass=Code\n", "Code", true },
        DataNameCase {
            "windows class in another case", "vscode", "StartupWMClass=code-oss\n", "Code-OSS", true },
        DataNameCase { "name", "vscode", "", "Visual Studio Code", false },
        DataNameCase { "name in lower case", "vscode", "", "visual studio code", false },
        DataNameCase { "program name in another case", "vscode", "", "CODE", false }),
    [](const ::testing::TestParamInfo<DataNameCase>& info) { return test::caseName(info.param.name); });
