// Scans of homes whose own folders look like projects: the home holding a package.json or kept in git, a Go
// workspace as the projects folder, Python environments in projects and a Python installation in the home.
// The home, a tool's store and an environment's insides are never a project, and nothing of theirs is an
// item.

#include "core/scan/ScanEngineTestSupport.h"

#include "scan/HomeMap.h"

#include "support/FixtureTree.h"
#include "support/GitRepoBuilder.h"
#include "support/HomesLikeProjects.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;
using namespace vellumtide::test;
using testsupport::makeTree;

namespace {

// Paths of the scan's projects relative to `root`, sorted.
QStringList projectsBelow(const RecordedScan& log, const QString& root)
{
    QStringList paths;
    for (const Project& project : log.projects())
        paths.append(project.url.mid(root.size() + 1));
    paths.sort();
    return paths;
}

// Every item of the scan, the whole-project offers included.
QList<CleanableItem> everyItem(const RecordedScan& log)
{
    QList<CleanableItem> items;
    for (const auto& classified : log.all<ScanEvents::ItemsClassified>())
        items.append(classified.items);
    return items;
}

// ---- The home as the projects folder ------------------------------------------------------------------

class HomeAsProjectsFolderTest : public ::testing::TestWithParam<HomeMark> { };

TEST_P(HomeAsProjectsFolderTest, ListsOnlyTheProjectsBelowTheHome)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    fillOrdinaryHome(home);
    GetParam().apply(home);
    const HomeMap map = HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), { home.path() });

    const RecordedScan log = recordScan(home.path(), ScanOptions::of(home.path(), map));

    expectEngineOrder(log);
    const QString root = canonical(home.path());
    EXPECT_EQ(projectsBelow(log, root), QStringList { "app" }) << "the home is no project";
    EXPECT_EQ(itemSummaries(*log.itemsOf(root + "/app")), QStringList { "node_modules:dependencies:safe" });
    for (const CleanableItem& item : everyItem(log))
        EXPECT_TRUE(item.url.startsWith(root + "/app/")) << "not the app's: " << qPrintable(item.url);
    EXPECT_FALSE(map.isProject(home.path()));
}

// What a developer's tools install in the home, each with the markers and folders of a project: an editor's
// extensions, nvm's and pipx's installs, rustup's sources of the standard library, pip's user packages.
void installToolsInTheHome(const TempHome& home)
{
    for (const char* relative : { ".vscode/extensions/ms-python.python-2024.2.1/package.json",
             ".vscode/extensions/ms-python.python-2024.2.1/node_modules/vscode-jsonrpc/package.json",
             ".vscode/extensions/ms-python.python-2024.2.1/dist/extension.js",
             ".nvm/versions/node/v20.11.0/lib/node_modules/npm/package.json",
             ".nvm/versions/node/v20.11.0/lib/node_modules/npm/node_modules/abbrev/package.json",
             ".local/share/pipx/venvs/black/pyvenv.cfg",
             ".local/share/pipx/venvs/black/lib/python3.11/site-packages/black/__init__.py",
             ".rustup/toolchains/stable-x86_64-unknown-linux-gnu/lib/rustlib/src/rust/library/std/Cargo.toml",
             ".rustup/toolchains/stable-x86_64-unknown-linux-gnu/lib/rustlib/src/rust/library/std/target/x",
             ".local/lib/python3.11/site-packages/httpie/setup.py",
             ".local/lib/python3.11/site-packages/httpie/build/lib/httpie/__init__.py" })
        home.writeFile(QString::fromUtf8(relative), "the tool's own\n");
}

INSTANTIATE_TEST_SUITE_P(Homes, HomeAsProjectsFolderTest,
    ::testing::Values(HomeMark { "a package.json of an install run in the home", markWithAnInstallRun },
        HomeMark { "a dotfiles repository ignoring everything", markAsDotfilesRepository },
        HomeMark { "tools installed in the home", installToolsInTheHome }),
    [](const ::testing::TestParamInfo<HomeMark>& info) { return caseName(info.param.name); });

// ---- A tool's store among the projects ----------------------------------------------------------------

struct StoreCase {
    const char* name;
    const char* moduleFolder; // relative to the home: a module of Go's cache with markers and dependencies
    const char* scanned; // relative to the home
    QStringList projects; // relative to the scanned folder
    QStringList environment = {}; // NAME=value, with $HOME for the home
    QByteArray bashrc = {}; // what ~/.bashrc sets
};

class ToolStoreScanTest : public ::testing::TestWithParam<StoreCase> { };

TEST_P(ToolStoreScanTest, FindsNoProjectInGosModuleCache)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString module = GetParam().moduleFolder;
    makeTree(home.path(),
        { module + "/go.mod", module + "/node_modules/dep/index.js", "go/src/mine/go.mod",
            "go/src/mine/node_modules/dep/index.js" });
    if (!GetParam().bashrc.isEmpty()) home.writeFile(".bashrc", GetParam().bashrc);
    QProcessEnvironment environment;
    for (const QString& variable : GetParam().environment)
        environment.insert(variable.section(u'=', 0, 0),
            variable.section(u'=', 1).replace(QStringLiteral("$HOME"), home.path()));
    const QString scanned = home.filePath(GetParam().scanned);
    const HomeMap map = HomeMap::of(home.path(), environment, { home.filePath("go") });

    const RecordedScan log = recordScan(scanned, ScanOptions::of(scanned, map));

    expectEngineOrder(log);
    EXPECT_EQ(projectsBelow(log, canonical(scanned)), GetParam().projects);
    EXPECT_FALSE(map.isProject(home.filePath(module)));
    EXPECT_EQ(map.whose(home.filePath(module + "/node_modules")).kind, HomeMap::Kind::toolStore);
}

INSTANTIATE_TEST_SUITE_P(Stores, ToolStoreScanTest,
    ::testing::Values(StoreCase { "the projects folder at ~/go", "go/pkg/mod/github.com/acme/widget@v1.2.0",
                          "go", { "src/mine" } },
        StoreCase { "the home scanned", "go/pkg/mod/github.com/acme/widget@v1.2.0", "", { "go/src/mine" } },
        StoreCase { "a folder inside the module cache scanned", "go/pkg/mod/github.com/acme/widget@v1.2.0",
            "go/pkg/mod/github.com/acme", {} },
        StoreCase { "the module cache where GOMODCACHE puts it", "mods/github.com/acme/widget@v1.2.0", "",
            { "go/src/mine" }, { "GOMODCACHE=$HOME/mods" } },
        StoreCase { "the module cache of a second GOPATH entry", "work/gopath/pkg/mod/example.com/lib@v0.1.0",
            "", { "go/src/mine" }, { "GOPATH=$HOME/go:$HOME/work/gopath" } },
        StoreCase { "the projects folder a GOPATH set only in bashrc",
            "Code/pkg/mod/github.com/acme/widget@v1.2.0", "Code", {}, {}, "export GOPATH=$HOME/Code\n" },
        StoreCase { "the module cache bashrc names from a variable it set",
            "cache/mods/example.com/lib@v0.1.0", "", { "go/src/mine" }, {},
            "export CACHES=~/cache\nexport GOMODCACHE=\"$CACHES/mods\"\n" }),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return caseName(info.param.name); });

// ---- Environments -------------------------------------------------------------------------------------

struct EnvironmentCase {
    const char* name;
    QString root; // the environment, relative to the repository
    QString marker; // its own file or folder ("pyvenv.cfg", "conda-meta/")
    QStringList expected; // the project's items (itemSummaries)
};

// A clean repository, fully synced, whose .gitignore ignores the environment: what lies in the environment
// (its interpreter, pip's own build folder, packages with markers) is none of the project's items.
class EnvironmentInProjectTest : public ::testing::TestWithParam<EnvironmentCase> { };

TEST_P(EnvironmentInProjectTest, IsOneItemOrNoneAndNeverTicked)
{
    const QString env = GetParam().root;
    GitRepoBuilder repo;
    repo.write("requirements.txt", "numpy\n")
        .write(".gitignore", (env.section(u'/', 0, 0) + "/\n").toUtf8())
        .commit();
    repo.addBareRemote();
    repo.push();
    makeTree(repo.path(),
        { env + "/" + GetParam().marker, env + "/bin/python", env + "/bin/pip",
            env + "/lib/python3.11/site-packages/pip/_internal/operations/build/wheel.py",
            env + "/lib/python3.11/site-packages/numpy/setup.py",
            env + "/lib/python3.11/site-packages/numpy/pyproject.toml",
            env + "/lib/python3.11/site-packages/numpy/__pycache__/core.pyc",
            env + "/lib/python3.11/site-packages/numpy/node_modules/x/index.js" });

    const RecordedScan log = recordScan(repo.path());

    expectEngineOrder(log);
    const QString project = canonical(repo.path());
    EXPECT_EQ(projectsBelow(log, project.section(u'/', 0, -2)), QStringList { "repo" });
    EXPECT_EQ(itemSummaries(*log.itemsOf(project)), GetParam().expected);
    for (const CleanableItem& item : everyItem(log)) {
        EXPECT_FALSE(item.url.startsWith(project + "/" + env + "/")) << qPrintable(item.url);
        if (item.url == project + "/" + env) {
            EXPECT_NE(item.confidence, CleanConfidence::safe) << "an environment is never pre-ticked";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Environments, EnvironmentInProjectTest,
    ::testing::Values(EnvironmentCase { "a virtual environment named env", "env", "pyvenv.cfg",
                          { "env:unknown:ignoredButUnknown" } },
        EnvironmentCase { "a conda environment in the project", "conda", "conda-meta/history",
            { "conda:unknown:ignoredButUnknown" } },
        // The environment goes with the ignored folder that holds it: an item inside another is none of its
        // own.
        EnvironmentCase { "a virtual environment two folders down", "tools/py", "pyvenv.cfg",
            { "tools:unknown:ignoredButUnknown" } }),
    [](const ::testing::TestParamInfo<EnvironmentCase>& info) { return caseName(info.param.name); });

TEST(PythonInstallationTest, MinicondaOnTheFishPathHoldsNoProjects)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString packages = "miniconda3/lib/python3.11/site-packages";
    makeTree(home.path(),
        { "miniconda3/conda-meta/history", "miniconda3/bin/python", packages + "/numpy/setup.py",
            packages + "/numpy/pyproject.toml", packages + "/numpy/__pycache__/core.pyc",
            packages + "/torch/setup.py", packages + "/torch/__pycache__/nn.pyc",
            "miniconda3/envs/ml/conda-meta/history",
            "miniconda3/envs/ml/lib/python3.11/site-packages/jax/setup.py", "code/site/package.json",
            "code/site/node_modules/m/index.js" });
    home.writeFile(
        ".config/fish/config.fish", "fish_add_path " + home.filePath("miniconda3/bin").toUtf8() + "\n");
    const HomeMap map = HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), {});

    const RecordedScan ofHome = recordScan(home.path(), ScanOptions::of(home.path(), map));
    EXPECT_EQ(projectsBelow(ofHome, canonical(home.path())), QStringList { "code/site" });

    const QString inside = home.filePath(packages);
    const RecordedScan ofPackages = recordScan(inside, ScanOptions::of(inside, map));
    EXPECT_TRUE(ofPackages.projects().isEmpty()) << "a scan started inside the installation finds none";
    EXPECT_EQ(map.whose(home.filePath(packages + "/numpy")).kind, HomeMap::Kind::environment);
    EXPECT_FALSE(map.isProject(home.filePath(packages + "/numpy")));
}

// ---- The user's folders -------------------------------------------------------------------------------

void gitIn(const QString& folder, const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute("git",
                  QStringList { "-C", folder, "-c", "user.name=Test", "-c", "user.email=test@example.com" }
                      + arguments),
        0);
}

// Documents kept in git for a notes tool: everything ignored, a package.json, the user's thesis in build/ and
// a passport scan in out/. The home is the projects folder.
TEST(UsersFolderScanTest, DocumentsKeptInGitIsNoProjectAndHoldsNoItem)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    fillOrdinaryHome(home);
    makeTree(home.path(),
        { "Documents/build/thesis.pdf", "Documents/build/tax-2024.pdf", "Documents/out/passport.png",
            "Documents/node_modules/notes-tool/index.js", "Documents/letters/node_modules/x/index.js" });
    home.writeFile("Documents/package.json", "{ \"name\": \"notes\" }\n");
    home.writeFile("Documents/.gitignore", "*\n");
    gitIn(home.filePath("Documents"), { "init", "-q" });
    gitIn(home.filePath("Documents"), { "add", "-f", ".gitignore", "package.json" });
    gitIn(home.filePath("Documents"), { "commit", "-q", "-m", "notes" });
    const HomeMap map = HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), { home.path() });
    ASSERT_EQ(map.whose(home.filePath("Documents/build")).kind, HomeMap::Kind::userFolder);

    for (const QString& scanned :
        { home.path(), home.filePath("Documents"), home.filePath("Documents/letters") }) {
        const RecordedScan log = recordScan(scanned, ScanOptions::of(scanned, map));

        expectEngineOrder(log);
        const QString root = canonical(home.path());
        EXPECT_EQ(projectsBelow(log, root), scanned == home.path() ? QStringList { "app" } : QStringList())
            << "neither Documents nor a folder there holding dependencies alone is a project";
        for (const CleanableItem& item : everyItem(log))
            EXPECT_FALSE(item.url.startsWith(root + "/Documents")) << qPrintable(item.url);
    }
}

// An environment's marker at the top of the projects folder, of the settings or only scanned, leaves the
// projects in it found; its own entries are not walked.
struct TopMarkerCase {
    const char* name;
    QStringList marker; // relative to the projects folder
    bool ofTheSettings;
};

class EnvironmentAtTheTopTest : public ::testing::TestWithParam<TopMarkerCase> { };

TEST_P(EnvironmentAtTheTopTest, LeavesTheProjectsFolderAFolderOfProjects)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    makeTree(home.filePath("Code"),
        GetParam().marker
            + QStringList { "app/package.json", "app/node_modules/dep/index.js",
                "lib/python3.11/site-packages/numpy/setup.py" });
    const QString code = home.filePath("Code");
    const HomeMap map = GetParam().ofTheSettings
        ? HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), { code })
        : HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), {}, { code });

    const RecordedScan log = recordScan(code, ScanOptions::of(code, map));

    EXPECT_EQ(projectsBelow(log, canonical(code)), QStringList { "app" });
    EXPECT_NE(map.whose(home.filePath("Code/app")).kind, HomeMap::Kind::environment);
}

INSTANTIATE_TEST_SUITE_P(Markers, EnvironmentAtTheTopTest,
    ::testing::Values(TopMarkerCase { "a pyvenv cfg in the projects folder", { "pyvenv.cfg" }, true },
        TopMarkerCase { "an empty conda meta in the projects folder", { "conda-meta/" }, true },
        TopMarkerCase { "a pyvenv cfg in a folder scanned", { "pyvenv.cfg" }, false }),
    [](const ::testing::TestParamInfo<TopMarkerCase>& info) { return caseName(info.param.name); });

// `python -m venv .` run in a project: the project is listed with its own items; the environment's
// entries are none of them and what they hold is no project.
TEST(ProjectHoldingAnEnvironmentTest, IsListedWithoutTheEnvironmentsEntries)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString app = home.filePath("Code/app");
    makeTree(app,
        { "pyvenv.cfg", "requirements.txt", "bin/python", "include/site/python3.11/x.h",
            "lib/python3.11/site-packages/numpy/setup.py",
            "lib/python3.11/site-packages/numpy/node_modules/x/index.js", "package.json",
            "node_modules/dep/index.js", "src/main.py" });
    ASSERT_TRUE(writeHiddenLockfile(app + "/node_modules", { "dep" }));
    const QString code = home.filePath("Code");
    const HomeMap map = HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), { code });

    const RecordedScan log = recordScan(code, ScanOptions::of(code, map));

    expectEngineOrder(log);
    EXPECT_EQ(projectsBelow(log, canonical(code)), QStringList { "app" });
    ASSERT_TRUE(log.itemsOf(canonical(app)));
    EXPECT_EQ(itemSummaries(*log.itemsOf(canonical(app))), QStringList { "node_modules:dependencies:safe" });
}

// ---- Links into what goes -----------------------------------------------------------------------------

// A dotfiles repository that ~/.bashrc and ~/.gitconfig lead into, pushed and clean, and a project whose
// built tool ~/.local/bin links to: each item they lead into names them and none is pre-selected.
TEST(LinkedIntoScanTest, ItemsLinksLeadIntoNameThemAndAreNotPreSelected)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    GitRepoBuilder dotfiles;
    dotfiles.write("bashrc", "export EDITOR=vi\n").write("gitconfig", "[user]\n").commit();
    dotfiles.addBareRemote();
    dotfiles.push();
    home.makeSymlink(".bashrc", dotfiles.path() + "/bashrc");
    home.makeSymlink(".gitconfig", dotfiles.path() + "/gitconfig");
    makeTree(home.filePath("Code"),
        { "tool/package.json", "tool/node_modules/.bin/tool", "tool/node_modules/dep/index.js",
            "other/package.json", "other/node_modules/dep/index.js" });
    for (const char* project : { "tool", "other" })
        ASSERT_TRUE(writeHiddenLockfile(home.filePath("Code/%1/node_modules").arg(project), { "dep" }));
    home.makeSymlink(".local/bin/tool", home.filePath("Code/tool/node_modules/.bin/tool"));
    const HomeMap map = HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), {});

    const RecordedScan ofDotfiles = recordScan(dotfiles.path(), ScanOptions::of(dotfiles.path(), map));
    const RecordedScan ofCode
        = recordScan(home.filePath("Code"), ScanOptions::of(home.filePath("Code"), map));

    const auto itemAt = [](const RecordedScan& log, const QString& url) {
        for (const CleanableItem& item : everyItem(log))
            if (item.url == url) return std::optional(item);
        return std::optional<CleanableItem>();
    };
    const std::optional<CleanableItem> whole = itemAt(ofDotfiles, canonical(dotfiles.path()));
    ASSERT_TRUE(whole) << "a pushed repository is still offered whole";
    EXPECT_EQ(whole->linkedFrom, QStringList({ home.filePath(".bashrc"), home.filePath(".gitconfig") }));
    const std::optional<CleanableItem> linked
        = itemAt(ofCode, canonical(home.filePath("Code/tool/node_modules")));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->linkedFrom, QStringList { home.filePath(".local/bin/tool") });
    EXPECT_EQ(linked->confidence, CleanConfidence::caution);
    const std::optional<CleanableItem> free
        = itemAt(ofCode, canonical(home.filePath("Code/other/node_modules")));
    ASSERT_TRUE(free);
    EXPECT_TRUE(free->linkedFrom.isEmpty());
    EXPECT_EQ(free->confidence, CleanConfidence::safe);
}

} // namespace
