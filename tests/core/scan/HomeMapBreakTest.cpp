// Homes set up to make the map misplace the user's own folders: a cache, module or toolchain variable naming
// the home, the root or a user folder; a user folder or the projects folder that holds a repository or an
// environment's marker; a feature registering the home or a user folder as its place. Whatever else names
// them, the user's folders stay the user's and the projects below the home stay projects.

#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheClearing.h"
#include "scan/HomeMap.h"

#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"
#include "support/TreeDigest.h"

#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

using namespace vellumtide;
using namespace vellumtide::test;

namespace vellumtide {
// A failed case names the kind it got.
void PrintTo(HomeMap::Kind kind, std::ostream* os)
{
    // The kind's numeric value is the index here, so the names must stand in the order
    // HomeMap::Kind declares its enumerators: `nobody` is 0 and `app` is 10. A kind added or moved
    // there needs the same change in this table, or a failure names the wrong kind or reads past
    // the end.
    static const char* const names[] = { "nobody", "outsideHome", "aboveHome", "home", "userFolder",
        "projectsFolder", "project", "environment", "archiveCopy", "toolStore", "app" };
    *os << names[static_cast<int>(kind)];
}
} // namespace vellumtide

namespace {

// A home with a project in its projects folder, the user's documents at the usual name and in a folder
// user-dirs.dirs names in the user's language.
struct MisnamedHome {
    // Everything written here exists before a case's setUp runs, so a setUp only adds the oddity
    // it is about, or writes one of these files again with other contents.
    MisnamedHome()
    {
        home.writeFile(QStringLiteral("Code/app/package.json"), "{}\n");
        home.writeFile(QStringLiteral("Code/app/src/main.js"), "\n");
        home.writeFile(QStringLiteral("Documents/thesis.tex"), "\\documentclass{article}\n");
        home.writeFile(QStringLiteral("Dokumente/steuer.pdf"), "%PDF\n");
        // Nothing in the name "Dokumente" marks it as a user folder; this line does. The cases
        // expecting Kind::userFolder with the root "Dokumente" rest on it.
        home.writeFile(QStringLiteral(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        // A copy of the process's environment: variables a case sets stay in its own trial and
        // can't reach the next test.
        environment = QProcessEnvironment::systemEnvironment();
    }

    // Builds a new map from the members as they stand at the call, so it has to be called after
    // setUp. A map taken earlier would miss changes to the variables, the projects folder, the
    // scanned folders or the registered places.
    HomeMap map() const { return HomeMap::of(home.path(), environment, { projects }, scanned, places); }

    // Must be declared before `projects`, whose initializer calls home.filePath(): members are
    // initialized in the order of declaration.
    TempHome home;
    QString projects = home.filePath(QStringLiteral("Code"));
    QProcessEnvironment environment;
    QList<HomeMap::Place> places;
    QStringList scanned;
};

// One question put to the map: after setUp has bent a fresh home, who owns `path`, and at which
// folder does that ownership begin? Both paths are UTF-8 and relative, since the temporary home's
// own path differs from run to run.
struct WhoseCase {
    const char* name;
    std::function<void(MisnamedHome&)> setUp;
    const char* path; // relative to the home
    HomeMap::Kind kind;
    // A null pointer is compared as an empty QString, the answer expected when the kind is
    // `nobody`.
    const char* root; // relative to the home; none for no root
};

class WhoseBreakTest : public testing::TestWithParam<WhoseCase> { };

// Sets the variable in the trial's environment alone. An inherited value of the same name is
// replaced, so the case doesn't depend on the machine it runs on.
void naming(MisnamedHome& trial, const char* variable, const QString& value)
{
    trial.environment.insert(QLatin1String(variable), value);
}

// Gives the variable the home's own path, which puts each of the user's folders inside what the
// tool would call its store.
void namingHome(MisnamedHome& trial, const char* variable)
{
    naming(trial, variable, trial.home.path());
}

// Adds a place as a feature would. Callers pass an absolute path built from the trial's home,
// unlike the relative paths of WhoseCase. The words are a fixed filler that no test compares.
void registering(MisnamedHome& trial, HomeMap::Kind kind, const QString& path)
{
    trial.places.append({ kind, path, QStringLiteral("someone's place") });
}

} // namespace

// Each case gets its own home, bends it with setUp, and only then builds the map and asks once.
// Kind and root are checked separately: a right kind with the wrong root would still hand the
// user's folder to something larger or smaller than it.
TEST_P(WhoseBreakTest, KeepsTheUsersFoldersAndProjectsTheirs)
{
    MisnamedHome trial;
    ASSERT_TRUE(trial.home.isValid());
    GetParam().setUp(trial);

    // Decoding as UTF-8 keeps the combining accents of the "Música" cases as they are written, so
    // the path asked for is the one made on disk.
    const HomeMap::Whose whose = trial.map().whose(trial.home.filePath(QString::fromUtf8(GetParam().path)));

    EXPECT_EQ(whose.kind, GetParam().kind) << whose.words.toStdString();
    EXPECT_EQ(
        whose.root, GetParam().root ? trial.home.filePath(QString::fromUtf8(GetParam().root)) : QString());
}

using Kind = HomeMap::Kind;

// In many rows two claims meet on one path, and the expected kind says which wins: a user folder
// or the projects folder over a variable, a repository, a marker or a registered place, and a
// project over a store that would swallow the whole home.
const WhoseCase whoseCases[] = {
    { "the cache variable naming the home, a localized user folder",
        [](MisnamedHome& trial) { namingHome(trial, "XDG_CACHE_HOME"); }, "Dokumente/steuer.pdf",
        Kind::userFolder, "Dokumente" },
    { "the cache variable naming the home, a project",
        [](MisnamedHome& trial) { namingHome(trial, "XDG_CACHE_HOME"); }, "Code/app/src", Kind::project,
        "Code/app" },
    { "the data variable naming the home, the projects folder",
        [](MisnamedHome& trial) { namingHome(trial, "XDG_DATA_HOME"); }, "Code", Kind::projectsFolder,
        "Code" },
    { "go's module cache variable naming the home",
        [](MisnamedHome& trial) { namingHome(trial, "GOMODCACHE"); }, "Code/app", Kind::project, "Code/app" },
    { "rustup's variable naming the home", [](MisnamedHome& trial) { namingHome(trial, "RUSTUP_HOME"); },
        "Documents/thesis.tex", Kind::userFolder, "Documents" },
    { "the cache variable naming the root folder",
        [](MisnamedHome& trial) { naming(trial, "XDG_CACHE_HOME", QStringLiteral("/")); }, "Code/app",
        Kind::project, "Code/app" },
    { "go's module cache variable naming the folder above the home",
        [](MisnamedHome& trial) { naming(trial, "GOMODCACHE", trial.home.filePath(QStringLiteral(".."))); },
        "Dokumente", Kind::userFolder, "Dokumente" },
    { "rustup's variable naming a localized user folder",
        [](MisnamedHome& trial) {
            naming(trial, "RUSTUP_HOME", trial.home.filePath(QStringLiteral("Dokumente")));
        },
        "Dokumente", Kind::userFolder, "Dokumente" },
    { "rustup's variable naming the projects folder",
        [](MisnamedHome& trial) {
            // The value is given with a slash at its end while the expected root is "Code" without
            // one, so the two spellings have to count as the same folder.
            naming(trial, "RUSTUP_HOME", trial.home.filePath(QStringLiteral("Code/")));
        },
        "Code", Kind::projectsFolder, "Code" },
    { "a localized user folder that is a repository",
        [](MisnamedHome& trial) {
            trial.home.writeFile(QStringLiteral("Dokumente/.git/HEAD"), "ref: main\n");
        },
        "Dokumente", Kind::userFolder, "Dokumente" },
    { "a file in a localized user folder that is a repository",
        [](MisnamedHome& trial) {
            // Asks about a file inside, where the row before asks about the folder itself: the
            // repository must not turn the user's documents into a project either way.
            trial.home.writeFile(QStringLiteral("Dokumente/.git/HEAD"), "ref: main\n");
        },
        "Dokumente/steuer.pdf", Kind::userFolder, "Dokumente" },
    { "a user folder holding an environment's marker",
        [](MisnamedHome& trial) {
            trial.home.writeFile(QStringLiteral("Documents/pyvenv.cfg"), "home = /usr\n");
        },
        "Documents/thesis.tex", Kind::userFolder, "Documents" },
    { "the projects folder kept in git",
        [](MisnamedHome& trial) { trial.home.writeFile(QStringLiteral("Code/.git/HEAD"), "ref: main\n"); },
        "Code", Kind::projectsFolder, "Code" },
    { "a project in the projects folder kept in git",
        [](MisnamedHome& trial) { trial.home.writeFile(QStringLiteral("Code/.git/HEAD"), "ref: main\n"); },
        "Code/app/src", Kind::project, "Code/app" },
    { "an archive record naming the home",
        [](MisnamedHome& trial) { registering(trial, Kind::archiveCopy, trial.home.path()); }, "Code/app",
        Kind::project, "Code/app" },
    { "an app registered at a localized user folder",
        [](MisnamedHome& trial) {
            registering(trial, Kind::app, trial.home.filePath(QStringLiteral("Dokumente")));
        },
        "Dokumente", Kind::userFolder, "Dokumente" },
    { "a models folder registered at the projects folder",
        [](MisnamedHome& trial) {
            registering(trial, Kind::toolStore, trial.home.filePath(QStringLiteral("Code")));
        },
        "Code", Kind::projectsFolder, "Code" },
    // ext4 keeps "Música" composed and decomposed as two names: the one on disk is the user's folder.
    { "a music folder named composed and made decomposed",
        [](MisnamedHome& trial) {
            trial.home.writeFile(
                QStringLiteral(".config/user-dirs.dirs"), "XDG_MUSIC_DIR=\"$HOME/M\u00fasica\"\n");
            // The accent is U+0301 after a plain u, bytes CC 81 in UTF-8, while user-dirs.dirs has
            // the single character U+00FA, bytes C3 BA. The expected root uses the bytes of the
            // name on disk, not those of the configured one.
            trial.home.writeFile(QStringLiteral("Mu\u0301sica/song.flac"), "fLaC");
        },
        "Mu\xcc\x81sica/song.flac", Kind::userFolder, "Mu\xcc\x81sica" },
    { "a music folder named decomposed and made composed, holding a package json",
        [](MisnamedHome& trial) {
            trial.home.writeFile(
                QStringLiteral(".config/user-dirs.dirs"), "XDG_MUSIC_DIR=\"$HOME/Mu\u0301sica\"\n");
            // The package.json would make an ordinary folder a project. Here the folder must be
            // matched to its decomposed name in user-dirs.dirs first, so that it stays a user
            // folder.
            trial.home.writeFile(QStringLiteral("M\u00fasica/package.json"), "{}\n");
        },
        "M\xc3\xbasica", Kind::userFolder, "M\xc3\xbasica" },
    { "a folder scanned holding an environment's marker",
        [](MisnamedHome& trial) {
            trial.home.writeFile(QStringLiteral("Work/pyvenv.cfg"), "home = /usr\n");
            trial.home.writeFile(QStringLiteral("Work/site/index.html"), "\n");
            // Being scanned makes "Work" a projects folder, and "site" is no part of a Python
            // environment's layout, so the marker beside it doesn't claim it.
            trial.scanned.append(trial.home.filePath(QStringLiteral("Work")));
        },
        "Work/site", Kind::projectsFolder, "Work" },
    { "the environment's own entries in a folder scanned",
        [](MisnamedHome& trial) {
            trial.home.writeFile(QStringLiteral("Work/pyvenv.cfg"), "home = /usr\n");
            // The counterpart of the row before: the same marker and the same scanned folder, but
            // a path under lib/python3.11/site-packages, which belongs to the environment even
            // though a setup.py lies in it.
            trial.home.writeFile(QStringLiteral("Work/lib/python3.11/site-packages/numpy/setup.py"), "\n");
            trial.scanned.append(trial.home.filePath(QStringLiteral("Work")));
        },
        "Work/lib/python3.11/site-packages/numpy", Kind::environment, "Work" },
    { "a GOPATH set in bashrc inside the projects folder",
        [](MisnamedHome& trial) {
            // Go keeps downloaded modules in pkg/mod below GOPATH, so the store begins at
            // "Code/pkg/mod" and not at "Code". It is a real store inside the projects folder, and
            // the module's go.mod doesn't make it a project.
            trial.home.writeFile(QStringLiteral(".bashrc"), "export GOPATH=$HOME/Code\n");
            trial.home.writeFile(QStringLiteral("Code/pkg/mod/example.com/lib@v1/go.mod"), "module lib\n");
        },
        "Code/pkg/mod/example.com/lib@v1", Kind::toolStore, "Code/pkg/mod" },
    { "the cache variable naming the home in bashrc",
        [](MisnamedHome& trial) {
            trial.home.writeFile(QStringLiteral(".profile"), "export XDG_CACHE_HOME=\"$HOME\"\n");
        },
        "Code/app", Kind::project, "Code/app" },
    { "the module cache variable naming the folder above the home in bashrc",
        [](MisnamedHome& trial) { trial.home.writeFile(QStringLiteral(".bashrc"), "GOMODCACHE=~/..\n"); },
        "Dokumente", Kind::userFolder, "Dokumente" },
    { "a user folder above a home holding a package json",
        [](MisnamedHome& trial) {
            trial.home.writeFile(QStringLiteral(".config/user-dirs.dirs"), "XDG_MUSIC_DIR=\"$HOME/..\"\n");
            // Two false claims at once: the folder above the home is named as a user folder, and
            // the home itself carries a project's marker. Neither may reach down to a file in
            // .gradle, so the answer is `nobody` with no root.
            trial.home.writeFile(QStringLiteral("package.json"), "{}\n");
        },
        ".gradle/gradle.properties", Kind::nobody, nullptr },
};

// GoogleTest needs a different name for each case in a suite, so the names in the table must still
// differ after caseName has converted them.
INSTANTIATE_TEST_SUITE_P(EveryHome, WhoseBreakTest, testing::ValuesIn(whoseCases),
    [](const auto& info) { return caseName(info.param.name); });

// Ordinary stores where the user's folders are named oddly: the projects folder a link to the home or the
// root folder, a user folder above the home. The cache is the tool's, not refused as lying in them.
struct StoreCase {
    // Becomes the test's name in two suites, StoreBreakTest and OddHomeClearingTest, which both
    // run the same rows.
    const char* name;
    std::function<void(MisnamedHome&)> setUp;
};

class StoreBreakTest : public testing::TestWithParam<StoreCase> { };

// The reverse of WhoseBreakTest: there a tool must not get the user's folders, here the user's
// oddly named folders must not get the tool's cache. An empty refusal and the kind `toolStore`
// have to hold together.
TEST_P(StoreBreakTest, LeavesTheCacheToItsTool)
{
    MisnamedHome trial;
    ASSERT_TRUE(trial.home.isValid());
    // Written before setUp, while the home is still ordinary, so `cache` holds the plain path
    // below the home and not one that goes through the link.
    const QString cache = trial.home.writeFile(QStringLiteral(".npm/_cacache/index-v5/00/key"), "{}\n");
    GetParam().setUp(trial);

    const std::optional<QString> refusal
        = trial.map().storeRefusal(trial.home.filePath(QStringLiteral(".npm/_cacache")));

    EXPECT_EQ(refusal, std::nullopt);
    EXPECT_EQ(trial.map().whose(cache).kind, Kind::toolStore);
}

// A row added here also runs through a real clearing, so its setUp must leave .npm/_cacache in
// place and fit for clearing.
const StoreCase storeCases[] = {
    { "the projects folder a link to the home",
        [](MisnamedHome& trial) {
            // The link lies inside the folder it points to. Once resolved, the projects folder is
            // the home itself, and npm's cache seems to lie among the projects.
            trial.projects = trial.home.makeSymlink(QStringLiteral("Projects"), trial.home.path());
        } },
    { "the projects folder at the root folder",
        [](MisnamedHome& trial) { trial.projects = QStringLiteral("/"); } },
    { "a user folder above the home",
        [](MisnamedHome& trial) {
            trial.home.writeFile(QStringLiteral(".config/user-dirs.dirs"), "XDG_MUSIC_DIR=\"$HOME/..\"\n");
        } },
};

INSTANTIATE_TEST_SUITE_P(EveryHome, StoreBreakTest, testing::ValuesIn(storeCases),
    [](const auto& info) { return caseName(info.param.name); });

// The same odd homes, cleared for real: npm's cache gives exactly its tool's entries to the Trash, the user's
// note beside them and the folder named like Yarn's cache right in the home (where XDG_CACHE_HOME=$HOME puts
// Yarn's) stay, and putting everything back gives the home byte for byte.
class OddHomeClearingTest : public testing::TestWithParam<StoreCase> { };

// The steps depend on their order: digest, list, clear, read the Trash, put back, digest again.
// The Trash has to be read before putting back.
TEST_P(OddHomeClearingTest, TakesOnlyTheToolsEntriesAndGivesThemBack)
{
    MisnamedHome trial;
    ASSERT_TRUE(trial.home.isValid());
    const QString cache = trial.home.filePath(QStringLiteral(".npm/_cacache"));
    trial.home.writeFile(QStringLiteral(".npm/_cacache/index-v5/00/key"), "{}\n");
    trial.home.writeFile(QStringLiteral(".npm/_cacache/content-v2/sha512/ab"), "tarball\n");
    // Not a name npm gives its entries, so it must stay in the cache's folder while content-v2 and
    // index-v5 beside it go.
    trial.home.writeFile(QStringLiteral(".npm/_cacache/notes.md"), "# mine\n");
    trial.home.writeFile(QStringLiteral("yarn/v6/plan.md"), "# mine\n");
    naming(trial, "XDG_CACHE_HOME", trial.home.path());
    GetParam().setUp(trial);
    // Taken after setUp, so the link or the rewritten user-dirs.dirs counts as part of the home.
    // The Trash is left out because clearing writes there.
    const auto before = treeDigest(trial.home.path(), { QStringLiteral(".local/share/Trash") });

    const QList<GlobalCacheEntry> listed
        = GlobalCacheCatalog::entries(trial.home.path(), trial.environment, trial.projects);
    // The whole list is cleared, not npm's entry alone, so anything else wrongly listed would turn
    // up among the trashed paths. Home, projects folder and environment are the same as for the
    // listing.
    const TrashOutcome outcome
        = GlobalCacheClearing::clear(listed, trial.home.path(), trial.projects, {}, trial.environment);

    QStringList trashed;
    for (const TrashEntry& entry : readTrash(trial.home.dataHome() + QStringLiteral("/Trash"))) {
        EXPECT_TRUE(entry.valid);
        trashed << QString::fromUtf8(entry.originalPath);
    }
    // Sorted so the comparison doesn't hang on the order in which the Trash is read; content-v2
    // then comes before index-v5, as in the expected list.
    trashed.sort();
    EXPECT_EQ(
        trashed, QStringList({ cache + QStringLiteral("/content-v2"), cache + QStringLiteral("/index-v5") }));
    // The outcome names the cache's folder, while the Trash holds its two entries one by one, so
    // this check and the one above look at different paths.
    EXPECT_TRUE(outcome.trashed.contains(cache)) << outcome.failures.size();
    EXPECT_EQ(putBackEverything(trial.home.dataHome() + QStringLiteral("/Trash")), QStringList());
    EXPECT_EQ(treeDigest(trial.home.path(), { QStringLiteral(".local/share/Trash") }), before);
}

INSTANTIATE_TEST_SUITE_P(EveryHome, OddHomeClearingTest, testing::ValuesIn(storeCases),
    [](const auto& info) { return caseName(info.param.name); });
