/*
 * Sends one item at a time through TrashService::itemAt and TrashService::trash in a fresh
 * temporary home, and checks whether it lands in the home's Trash or stays put with an exact
 * refusal line. A table of DoorCase rows drives a single test body: a row arranges the home,
 * optionally registers a scanned folder, then names the item and the Claim under which it is asked
 * for. The same folder can pass under one claim and be refused under another, so the rows are best
 * read in groups that share a place. Refusal texts are compared whole, so rewording one in the
 * service means changing it here too.
 */
#include "trash/TrashService.h"

#include "base/UserDefaults.h"
#include "scan/HomeMap.h"
#include "scan/ScannedFolders.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;
using vellumtide::test::TempHome;
using Claim = vellumtide::TrashService::Claim;

namespace {

// One item shown to the door: what the home holds, the item (relative to the home; "" is the home
// itself, ".." the folder it lies in), who asks, the line it stays with ("" when it goes) and the folder
// scanned for projects meanwhile, if any (relative to the home).
struct DoorCase {
    // Becomes the suffix of the gtest name through caseName, so two rows must not end up with the
    // same converted text.
    const char* name;
    // Runs before the scanned folder is registered and before the item is looked for. It may leave
    // the item itself out, because the test body then makes it as an empty folder.
    std::function<void(const TempHome&)> arrange;
    QString item;
    Claim claim;
    QString kept;
    // The default lets a row stop after kept, which means that nothing is scanned. A "." scans the
    // home itself.
    QString scanned {};
};

// Needs git on the PATH: QProcess::execute gives a negative number when the program cannot start,
// which fails the check like a non-zero exit. The ASSERT leaves this helper alone, so the calling
// arrange function and the test body still run on, with the failure recorded.
void gitInit(const QString& folder)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("git"), { "init", "-q", folder }), 0);
}

// For rows whose item needs no content or surroundings; the test body makes the bare folder.
void nothing(const TempHome&) { }

// Holds no state: the home is a local of the test body, so one row's files cannot reach the next.
class TrashDoorTest : public ::testing::TestWithParam<DoorCase> { };

TEST_P(TrashDoorTest, LetsOnlyWhatTheCallerMayTakePass)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    GetParam().arrange(home);
    // Declared outside the condition so that it is still alive during the trash call, although it
    // is never handed to it.
    ScannedFolders scanned;
    if (!GetParam().scanned.isEmpty()) scanned.add(home.filePath(GetParam().scanned));
    // Cleaning turns ".." into the parent's own path, so that it has a proper last name, but it
    // does not resolve links: "me/.gradle" stays spelled through "me", and it is left to the door
    // to see where that leads.
    const QString item
        = QDir::cleanPath(GetParam().item.isEmpty() ? home.path() : home.filePath(GetParam().item));
    // Makes the item for rows that arranged nothing there, such as "Code" or "stuff". The refusal
    // branch below counts on a folder being present.
    if (!QFileInfo::exists(item)) {
        ASSERT_FALSE(home.makeDir(GetParam().item).isEmpty());
    }
    const QString name = QFileInfo(item).fileName();

    // With "/" as the root no absolute path lies outside it, so a refusal here comes from the
    // claim and the place and not from the root check.
    const TrashOutcome outcome
        = TrashService::trash({ TrashService::itemAt(item, GetParam().claim) }, QStringLiteral("/"));

    if (GetParam().kept.isEmpty()) {
        EXPECT_EQ(outcome.trashed, QStringList { item });
        EXPECT_FALSE(QFileInfo::exists(item));
        // Hidden is needed because an item such as "app/.cache" arrives as ".cache", which a plain
        // listing leaves out. Comparing the whole list also shows that nothing else went along and
        // that the name was kept.
        EXPECT_EQ(QDir(home.dataHome() + "/Trash/files")
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { name });
    } else {
        // An ASSERT, because first() on an empty list is not allowed.
        ASSERT_EQ(outcome.failures.size(), 1);
        EXPECT_EQ(outcome.failures.first().message, GetParam().kept);
        EXPECT_TRUE(QFileInfo(item).isDir());
        EXPECT_TRUE(QDir(home.dataHome() + "/Trash/files").isEmpty());
    }
}

// Expected for a plain folder right in the home under Claim::project ("stuff") and Claim::toolData
// ("scripts"). Claim::appFolder and Claim::emptiedFolder let such a folder go, as "firefox" and
// "old" show.
const QString userMade = "Left alone: it is a folder of your own in your home folder";
// Expected when a project is asked for as a tool's data or an app's folder; under Claim::project
// the same kind of folder goes.
const QString aProject = "Left alone: it is a project";
// Expected under all four claims used here for "Work/clients", which carries no project marker of
// its own. A scanned folder that is itself a project, "Work/app" with its Cargo.toml, goes under
// Claim::project.
const QString theScannedFolder = "Left alone: it is your projects folder";
// Expected under Claim::project for a hidden folder directly in the home, even one with a
// package.json or a git repository in it. Deeper ones are not covered: "app/.cache" goes.
const QString homeSetting = "Left alone: it is a hidden folder of your home folder, no project's";

// The folder scanned for projects (not the one of the settings), with a project in it and dependencies in
// that project, and a tool's folder that is a link to the home's folder holding it.
void scannedWork(const TempHome& home)
{
    home.writeFile("Work/clients/site/package.json", "{}\n");
    home.writeFile("Work/clients/site/node_modules/lib/index.js", "x\n");
    // The link comes first and its target second, so ".lmstudio/clients" is "Work/clients" under
    // another spelling.
    home.makeSymlink(".lmstudio", home.filePath("Work"));
}

// Documents kept in git with a package.json for a notes tool, the user's thesis in build/, and a project of
// its own further in.
void documentsInGit(const TempHome& home)
{
    // This marker and the repository made below give Documents the look of a project, and its
    // build folder the look of build output. The rows still expect that folder to stay.
    home.writeFile("Documents/package.json", "{}\n");
    home.writeFile("Documents/build/thesis.pdf", "%PDF\n");
    // The nearer project owns its node_modules, which is why those may go although they lie in
    // Documents.
    home.writeFile("Documents/notes-site/package.json", "{}\n");
    home.writeFile("Documents/notes-site/node_modules/lib/index.js", "x\n");
    home.makeDir("Documents/old");
    gitInit(home.filePath("Documents"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TrashDoorTest,
    ::testing::Values(
        DoorCase { "the home folder", nothing, "", Claim::project, "Left alone: it is your home folder" },
        DoorCase { "the folder the home lies in", nothing, "..", Claim::appFolder,
            "Left alone: it holds your home folder" },
        DoorCase { "Documents at its usual name", nothing, "Documents", Claim::appFolder,
            "Left alone: it is your Documents folder" },
        DoorCase { "Music where user-dirs.dirs puts it",
            [](const TempHome& home) {
                // $HOME is written literally, so the reader of this file has to expand it. The
                // folder is away from the usual name, so the refusal can come only from this
                // setting.
                home.writeFile(".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Media/Tunes\"\n");
            },
            "Media/Tunes", Claim::project, "Left alone: it is your Music folder" },
        DoorCase { "a folder holding a user folder",
            [](const TempHome& home) {
                home.writeFile(".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Media/Tunes\"\n");
                // Made here because the test body would make no more than "Media", leaving nothing
                // inside it to protect.
                home.makeDir("Media/Tunes");
            },
            "Media", Claim::appFolder, "Left alone: it holds your Music folder" },
        DoorCase { "Documents reached by its real place",
            [](const TempHome& home) {
                home.makeDir("data/docs");
                // The item is the link's target, whose path never mentions Documents; the door has
                // to compare real places to recognise it.
                home.makeSymlink("Documents", home.filePath("data/docs"));
            },
            "data/docs", Claim::toolData, "Left alone: it is your Documents folder" },
        DoorCase { "the usual projects folder", nothing, "Code", Claim::project,
            "Left alone: it is your projects folder" },
        DoorCase { "a folder holding the chosen projects folder",
            [](const TempHome& home) {
                // The setting names "dev/work" while the item is its parent "dev", hence the
                // wording "holds" instead of "is".
                UserDefaults::standard()->setValue(
                    QLatin1String(HomeMap::projectsFolderKey), home.filePath("dev/work"));
                home.makeDir("dev/work");
            },
            "dev", Claim::project, "Left alone: it holds your projects folder" },
        DoorCase { "a git repository as a tool's data",
            [](const TempHome& home) { gitInit(home.makeDir(".local/share/com.example.mynotes")); },
            ".local/share/com.example.mynotes", Claim::toolData, aProject },
        DoorCase { "a project as an app's folder",
            [](const TempHome& home) { home.writeFile("opt/tool/Cargo.toml"); }, "opt/tool", Claim::appFolder,
            aProject },
        DoorCase { "a project in the projects folder for the cleanup",
            [](const TempHome& home) { gitInit(home.makeDir("Code/acme/api")); }, "Code/acme/api",
            Claim::project, "" },
        DoorCase { "a project in the home for the cleanup",
            [](const TempHome& home) { home.writeFile("myapp/go.mod"); }, "myapp", Claim::project, "" },
        DoorCase { "a folder of the user's in the home for the cleanup", nothing, "stuff", Claim::project,
            userMade },
        DoorCase { "the home's Gradle folder for the cleanup",
            [](const TempHome& home) { home.writeFile(".gradle/gradle.properties", "signing.password=x\n"); },
            ".gradle", Claim::project, homeSetting },
        DoorCase { "the home's cache folder for the cleanup",
            [](const TempHome& home) { home.writeFile(".cache/pip/http/entry"); }, ".cache", Claim::project,
            homeSetting },
        DoorCase { "a hidden folder of the home holding a marker for the cleanup",
            [](const TempHome& home) { home.writeFile(".config/package.json", "{}\n"); }, ".config",
            Claim::project, homeSetting },
        DoorCase { "a hidden repository right in the home for the cleanup",
            [](const TempHome& home) { gitInit(home.makeDir(".dotfiles")); }, ".dotfiles", Claim::project,
            homeSetting },
        DoorCase { "a hidden folder of the home reached through a link to the home",
            [](const TempHome& home) {
                home.writeFile(".gradle/gradle.properties");
                // The link leads back to the home, so "me/.gradle" is the home's own .gradle
                // although its path has one more step.
                home.makeSymlink("me", home.path());
            },
            "me/.gradle", Claim::project, homeSetting },
        DoorCase { "a hidden folder of the home while the home is scanned",
            [](const TempHome& home) { home.writeFile(".gradle/gradle.properties"); }, ".gradle",
            Claim::project, homeSetting, "." },
        DoorCase { "a hidden folder in a project for the cleanup",
            [](const TempHome& home) {
                home.writeFile("app/.cache/babel.json");
                // This marker makes "app" a project, so its .cache belongs to the project and not
                // to the home.
                home.writeFile("app/package.json");
            },
            "app/.cache", Claim::project, "" },
        DoorCase { "a folder of the user's in the home as a tool's data",
            [](const TempHome& home) { home.writeFile("scripts/backup.sh"); }, "scripts", Claim::toolData,
            userMade },
        DoorCase { "an app unpacked in the home",
            [](const TempHome& home) { home.writeFile("firefox/firefox"); }, "firefox", Claim::appFolder,
            "" },
        DoorCase { "an emptied folder in the home", nothing, "old", Claim::emptiedFolder, "" },
        DoorCase { "a tool's folder in a hidden folder of the home",
            [](const TempHome& home) { home.writeFile(".cache/pip/wheels/a.whl"); }, ".cache/pip/wheels",
            Claim::toolData, "" },
        DoorCase { "a tool's folder in a folder of the user's",
            [](const TempHome& home) {
                // The item lies several levels below the home, so the rule for folders right in
                // the home does not hold it back under Claim::toolData.
                home.writeFile("Android/Sdk/platforms/android-34/source.properties");
            },
            "Android/Sdk/platforms/android-34", Claim::toolData, "" },
        DoorCase { "the scanned folder as a cache", scannedWork, "Work/clients", Claim::toolData,
            theScannedFolder, "Work/clients" },
        DoorCase { "the scanned folder as an app's folder", scannedWork, "Work/clients", Claim::appFolder,
            theScannedFolder, "Work/clients" },
        DoorCase { "the scanned folder as an emptied leftover", scannedWork, "Work/clients",
            Claim::emptiedFolder, theScannedFolder, "Work/clients" },
        DoorCase { "the scanned folder through a model folder's link", scannedWork, ".lmstudio/clients",
            Claim::toolData, theScannedFolder, "Work/clients" },
        DoorCase { "the scanned folder for the cleanup", scannedWork, "Work/clients", Claim::project,
            theScannedFolder, "Work/clients" },
        DoorCase { "the folder of the user's holding the scanned folder", scannedWork, "Work",
            Claim::appFolder, "Left alone: it holds your projects folder", "Work/clients" },
        DoorCase { "dependencies in a project in the scanned folder for the cleanup", scannedWork,
            "Work/clients/site/node_modules", Claim::project, "", "Work/clients" },
        DoorCase { "a scanned project for the cleanup",
            [](const TempHome& home) { home.writeFile("Work/app/Cargo.toml"); }, "Work/app", Claim::project,
            "", "Work/app" },
        DoorCase { "a scanned project as a tool's data",
            [](const TempHome& home) { home.writeFile("Work/app/Cargo.toml"); }, "Work/app", Claim::toolData,
            aProject, "Work/app" },
        DoorCase { "the build folder of Documents kept in git for the cleanup", documentsInGit,
            "Documents/build", Claim::project, "Left alone: it lies in your Documents folder" },
        DoorCase { "the build folder of Documents kept in git as a tool's data", documentsInGit,
            "Documents/build", Claim::toolData, "Left alone: it lies in your Documents folder" },
        DoorCase { "dependencies of a project in Documents for the cleanup", documentsInGit,
            "Documents/notes-site/node_modules", Claim::project, "" },
        DoorCase {
            "a folder Documents left empty", documentsInGit, "Documents/old", Claim::emptiedFolder, "" }),
    [](const ::testing::TestParamInfo<DoorCase>& info) {
        // gtest takes only letters, digits and underscores here, while the row names are written
        // with spaces and apostrophes.
        return vellumtide::test::caseName(info.param.name);
    });

} // namespace
