// Scans of homes whose own folders look like projects: the home holding a package.json or kept in git, a Go
// workspace as the projects folder, Python environments in projects and a Python installation in the home.
// The home, a tool's store and an environment's insides are never a project, and nothing of theirs is an
// item.

#include "core/scan/ScanEngineTestSupport.h"

#include "scan/HomeMap.h"

#include "support/FixtureTree.h"
#include "support/HomesLikeProjects.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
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

INSTANTIATE_TEST_SUITE_P(Homes, HomeAsProjectsFolderTest,
    ::testing::Values(HomeMark { "a package.json of an install run in the home", markWithAnInstallRun },
        HomeMark { "a dotfiles repository ignoring everything", markAsDotfilesRepository }),
    [](const ::testing::TestParamInfo<HomeMark>& info) { return caseName(info.param.name); });

// ---- A tool's store among the projects ----------------------------------------------------------------

struct StoreCase {
    const char* name;
    const char* moduleFolder; // relative to the home: a module of Go's cache with markers and dependencies
    const char* scanned; // relative to the home
    QStringList projects; // relative to the scanned folder
    QStringList environment = {}; // NAME=value, with $HOME for the home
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
            "", { "go/src/mine" }, { "GOPATH=$HOME/go:$HOME/work/gopath" } }),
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

} // namespace
