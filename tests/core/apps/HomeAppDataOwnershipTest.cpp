#include "HomeAppTrial.h"

#include "support/TestNames.h"

#include <functional>

using namespace vellumtide;

namespace {

// An AppImage in ~/Applications started by a launcher of the given desktop id.
void appImageLaunchedAs(const test::HomeAppTrial& trial, const QString& id)
{
    trial.file("Applications/Tool.AppImage", QByteArray(4000, 'x'));
    trial.launcher(id, "Tool", '"' + trial.path("Applications/Tool.AppImage") + "\" %U");
}

} // namespace

// The user keeps a repository inside an app's cache folder; the window ticks the cache before the user
// does anything, and the repository must not go with it.
TEST(HomeAppDataHoldingARepository, RepositoryOneFolderDownStaysWhenTheAppGoesWithWhatIsTicked)
{
    test::HomeAppTrial trial;
    appImageLaunchedAs(trial, "tool");
    trial.file(".cache/tool/index.bin", QByteArray(2000, 'c'));
    trial.repository(".cache/tool/work");
    const QMap<QString, QByteArray> before = trial.digest();

    trial.removeEveryApp(test::preselectedItems);

    EXPECT_FALSE(trial.trashed().contains(".cache/tool"));
    trial.expectKeptAndHomeBack({ ".cache/tool/work/.git/HEAD" }, before);
}

namespace {

struct SharedDataFolderCase {
    const char* name;
    const char* id; // the launcher's desktop id, which names the app's data folders
    QString neighbour; // another program's file in the folder that id names
};

} // namespace

class HomeAppDataNamedLikeASharedFolder : public ::testing::TestWithParam<SharedDataFolderCase> { };

// A desktop id is whatever the launcher's file is called; a folder named like it is not the app's own when
// it is where every program keeps such things.
TEST_P(HomeAppDataNamedLikeASharedFolder, OtherProgramsFilesStayWhenEveryExactItemIsTicked)
{
    test::HomeAppTrial trial;
    appImageLaunchedAs(trial, GetParam().id);
    trial.file(GetParam().neighbour, "another program's\n");
    const QMap<QString, QByteArray> before = trial.digest();

    trial.removeEveryApp(test::everyExactItem);

    trial.expectKeptAndHomeBack({ GetParam().neighbour }, before);
}

INSTANTIATE_TEST_SUITE_P(Folders, HomeAppDataNamedLikeASharedFolder,
    ::testing::Values(SharedDataFolderCase { "the menu's launchers", "applications",
                          ".local/share/applications/org.other.Viewer.desktop" },
        SharedDataFolderCase { "the user's Flatpak installation", "flatpak",
            ".local/share/flatpak/app/org.other.Viewer/current/active/files/bin/viewer" },
        SharedDataFolderCase {
            "every program's thumbnails", "thumbnails", ".cache/thumbnails/large/0b1f.png" },
        SharedDataFolderCase {
            "the programs started at login", "autostart", ".config/autostart/org.other.Viewer.desktop" }),
    [](const auto& info) { return test::caseName(info.param.name); });

namespace {

struct OthersLeftBehindCase {
    const char* name;
    std::function<void(test::HomeAppTrial&)> build;
    QString othersFile; // relative to the home
};

} // namespace

class LeftBehindDataThatIsNotLeftBehind : public ::testing::TestWithParam<OthersLeftBehindCase> { };

// Removing every group of left-behind data listed leaves what an installed app or the user still has.
TEST_P(LeftBehindDataThatIsNotLeftBehind, RemovingEveryGroupListedLeavesIt)
{
    test::HomeAppTrial trial;
    GetParam().build(trial);
    const QMap<QString, QByteArray> before = trial.digest();

    trial.removeEveryLeftBehindGroup();

    trial.expectKeptAndHomeBack({ GetParam().othersFile }, before);
}

INSTANTIATE_TEST_SUITE_P(Homes, LeftBehindDataThatIsNotLeftBehind,
    ::testing::Values(OthersLeftBehindCase { "an installed AppImage without a launcher",
                          [](test::HomeAppTrial& trial) {
                              trial.file(
                                  "Applications/Quillnote-1.2.0-x86_64.AppImage", QByteArray(4000, 'q'));
                              trial.file(".config/com.example.quillnote/settings.json");
                          },
                          ".config/com.example.quillnote/settings.json" },
        OthersLeftBehindCase { "a repository two folders down",
            [](test::HomeAppTrial& trial) {
                trial.repository(".local/share/com.example.Notes/vaults/personal");
            },
            ".local/share/com.example.Notes/vaults/personal/.git/HEAD" }),
    [](const auto& info) { return test::caseName(info.param.name); });
