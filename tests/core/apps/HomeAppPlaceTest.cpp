// Where an app may be installed is decided by the home's map: a program in a project is the project's
// work, while the home, the projects folder or a user folder kept in git are no projects to hide an app.

#include "HomeAppTrial.h"

#include "base/PathContainment.h"

#include "support/TestNames.h"

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// Each row changes the surroundings of one and the same app, so a difference in the result comes
// from what its setUp adds.
struct AppPlaceCase {
    const char* name;
    std::function<void(const HomeAppTrial&)> setUp;
    bool listed; // whether ~/opt/tool is an app
};

class HomeAppPlaceTest : public testing::TestWithParam<AppPlaceCase> { };

// The app is an executable with a shared library beside it and a launcher whose Exec names it.
// setUp runs after these are written and before the scan.
TEST_P(HomeAppPlaceTest, ListsTheAppWhereTheMapPlacesNoProject)
{
    HomeAppTrial trial;
    ASSERT_TRUE(trial.home.isValid());
    trial.program("opt/tool/tool");
    trial.file("opt/tool/lib/libtool.so",
        "\x7f"
        "ELF");
    trial.launcher("tool", "Tool", trial.path("opt/tool/tool"));
    // Set before setUp runs, because a row may overwrite it, as the one that makes opt the
    // projects folder does. The destructor removes the key whatever value it holds by then, so the
    // setting does not reach the next test.
    const ProjectsFolderSetting projects(trial.path("Code"));
    GetParam().setUp(trial);

    const QList<InstalledApp> apps = trial.scan();
    // The match is on the folder opt/tool, not on the program in it: an entry for opt/tool/tool
    // alone would count as not listed.
    const bool listed = std::any_of(apps.begin(), apps.end(),
        [&trial](const InstalledApp& app) { return app.url == trial.path("opt/tool"); });

    EXPECT_EQ(listed, GetParam().listed);
    // The scan and the map have to agree: the app is listed exactly when no project encloses its
    // folder. With a repository at opt the map has to name a project, and listed has to be false.
    EXPECT_EQ(
        listed, !HomeMap::current(trial.home.path()).enclosingProject(trial.path("opt/tool")).has_value());
}

const AppPlaceCase appPlaceCases[] = {
    { "a plain install", [](const HomeAppTrial&) {}, true },
    { "an install inside a repository", [](const HomeAppTrial& trial) { trial.repository("opt"); }, false },
    { "an install inside a package",
        [](const HomeAppTrial& trial) { trial.file("opt/package.json", "{}\n"); }, false },
    { "a home holding a package json and kept in git",
        [](const HomeAppTrial& trial) {
            // Either marker hides the app when it lies in opt; here both lie in the home itself,
            // and the app stays listed.
            trial.file("package.json", "{}\n");
            trial.repository(".");
        },
        true },
    { "the projects folder kept in git",
        [](const HomeAppTrial& trial) {
            // Replaces the Code value set by the test body. The same repository at opt hides the
            // app in the second row, where opt is not the projects folder.
            UserDefaults::standard()->setValue(QLatin1String(HomeMap::projectsFolderKey), trial.path("opt"));
            trial.repository("opt");
        },
        true },
    { "a user folder kept in git",
        [](const HomeAppTrial& trial) {
            trial.file(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/opt\"\n");
            trial.repository("opt");
        },
        true },
};

INSTANTIATE_TEST_SUITE_P(EveryHome, HomeAppPlaceTest, testing::ValuesIn(appPlaceCases),
    [](const auto& info) { return caseName(info.param.name); });

// A program with its libraries in a folder user-dirs.dirs names, or launched from the home itself.
struct UsersFolderCase {
    const char* name;
    const char* userDirs; // user-dirs.dirs
    const char* program; // relative to the home
    const char* kept; // the user's folder, relative to the home
};

class HomeAppUsersFolderTest : public testing::TestWithParam<UsersFolderCase> { };

TEST_P(HomeAppUsersFolderTest, TakesNoFolderTheUserKeeps)
{
    const UsersFolderCase& row = GetParam();
    HomeAppTrial trial;
    ASSERT_TRUE(trial.home.isValid());
    trial.file(".config/user-dirs.dirs", row.userDirs);
    trial.program(row.program);
    // The library goes beside the program, which need not be the user's folder: for
    // opt/Music/bin/music it lands in opt/Music/bin, while the letter goes to opt/Music.
    const QString folder = QFileInfo(trial.path(row.program)).path();
    trial.file(QDir(trial.home.path()).relativeFilePath(folder) + "/libapp.so",
        "\x7f"
        "ELF");
    trial.launcher("documents", "Documents", trial.path(row.program));
    trial.file(QString(row.kept) + "/letter.odt", "mine\n");
    const QMap<QString, QByteArray> before = trial.digest();

    // The scan may list nothing at all, and then this loop passes; the row only rules out an app
    // that would take the user's folder along.
    for (const InstalledApp& app : trial.scan()) {
        EXPECT_FALSE(PathContainment::isOrLiesIn(trial.path(row.kept), app.url)) << app.url.toStdString();
        EXPECT_FALSE(
            app.sharedFolder && PathContainment::isOrLiesIn(trial.path(row.kept), *app.sharedFolder));
    }
    EXPECT_EQ(trial.removeEveryApp(preselectedItems), QStringList());

    // Read before expectKeptAndHomeBack, which puts everything back and leaves no entries to look
    // at.
    for (const QString& trashed : trial.trashed())
        EXPECT_FALSE(PathContainment::isOrLiesIn(trial.path(row.kept), trial.path(trashed)))
            << trashed.toStdString();
    trial.expectKeptAndHomeBack({ QString(row.kept) + "/letter.odt" }, before);
}

const UsersFolderCase usersFolderCases[] = {
    { "a documents folder among the installs named like its app",
        "XDG_DOCUMENTS_DIR=\"$HOME/Applications/Documents\"\n", "Applications/Documents/documents",
        "Applications/Documents" },
    { "a music folder in opt holding a program in its bin", "XDG_MUSIC_DIR=\"$HOME/opt/Music\"\n",
        "opt/Music/bin/music", "opt/Music" },
    { "a user folder unpacked in the home like a tarball", "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n",
        "Papiere/bin/documents", "Papiere" },
};

INSTANTIATE_TEST_SUITE_P(EveryHome, HomeAppUsersFolderTest, testing::ValuesIn(usersFolderCases),
    [](const auto& info) { return caseName(info.param.name); });

} // namespace
