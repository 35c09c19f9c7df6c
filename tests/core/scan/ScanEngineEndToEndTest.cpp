#include "core/scan/ScanEngineTestSupport.h"

#include "support/FixtureTree.h"
#include "support/TempHome.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <list>

using namespace vellumtide;
using namespace vellumtide::test;
using testsupport::makeTree;

namespace {

struct ExpectedProject {
    QString path; // relative to the scanned root
    GitStatus status;
    QStringList items; // itemSummaries(), the whole-project item included
};

QStringList relativePaths(const QList<Project>& projects, const QString& root)
{
    QStringList paths;
    for (const Project& project : projects)
        paths.append(project.url.mid(root.size() + 1));
    paths.sort();
    return paths;
}

// A folder of projects of every sort: a synced repository with a project nested in it, a synced
// repository holding a dirty clone, a repository with every blocker of the whole-project offer, a bare
// holder of node_modules and a project in no repository. The repositories are built apart and moved in.
class ScanEngineEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GitRepoBuilder& app = m_repos.emplace_back(syncedProject());
        app.write("packages/ui/package.json", "{}\n")
            .write("packages/ui/node_modules/m/index.js", "y\n")
            .write("packages/ui/node_modules/.package-lock.json", hiddenLockfile({ "m" }));
        app.commit("ui").push();
        moveIn(app, "app");

        GitRepoBuilder& outer = m_repos.emplace_back(syncedProject());
        addNestedClone(outer, "libs/inner")
            .write("target/debug/deps/app-1f2e", QByteArray(9000, 'x'))
            .write("scratch.rs");
        moveIn(outer, "outer");

        GitRepoBuilder& blocked = m_repos.emplace_back(syncedProject());
        blocked.write(".gitignore", "node_modules/\n.env.local\n").commit().push();
        blocked.createBranch("feature").push().commit().checkout("main");
        blocked.createBranch("local-only").commit().checkout("main");
        blocked.write("wip.txt").stash();
        blocked.write(".env.local", "TOKEN=1\n").write("notes.txt");
        moveIn(blocked, "blocked");

        makeTree(root,
            { "holder/node_modules/pkg/index.js", "plain/requirements.txt", "plain/.venv/bin/python",
                "plain/build/lib/mod.so" });
    }

    void moveIn(const GitRepoBuilder& repo, const QString& name)
    {
        ASSERT_TRUE(QDir().rename(repo.path(), root + "/" + name));
    }

    void expectScan(const RecordedScan& log, const QList<ExpectedProject>& expected) const
    {
        expectEngineOrder(log);
        QStringList paths;
        for (const ExpectedProject& project : expected)
            paths.append(project.path);
        paths.sort();
        EXPECT_EQ(relativePaths(log.projects(), root), paths);
        for (const ExpectedProject& project : expected) {
            const QString url = root + "/" + project.path;
            ASSERT_TRUE(log.detailsOf(url)) << qPrintable(project.path);
            EXPECT_EQ(log.detailsOf(url)->status, project.status) << qPrintable(project.path);
            ASSERT_TRUE(log.itemsOf(url)) << qPrintable(project.path);
            EXPECT_EQ(itemSummaries(*log.itemsOf(url)), project.items) << qPrintable(project.path);
        }
    }

    static QList<ExpectedProject> expectedProjects()
    {
        const QString modules = "node_modules:dependencies:safe";
        return {
            { "app", GitStatus::fullySynced(), { modules, "app:wholeProject:reclonable" } },
            { "app/packages/ui", GitStatus::fullySynced(), { modules } },
            // The clone's changes show although the outer repository is told to overlook them.
            { "outer", GitStatus::dirty(1), { modules } },
            { "outer/libs/inner", GitStatus::dirty(2), { "target:buildOutput:safe" } },
            { "blocked", GitStatus::dirty(1), { modules } },
            // Packages nothing there lists: no install gives them back.
            { "holder", GitStatus::notARepo(), { "node_modules:dependencies:caution" } },
            { "plain", GitStatus::notARepo(), { ".venv:virtualEnv:safe", "build:buildOutput:caution" } },
        };
    }

    TempHome m_home; // git runs without the machine's configuration
    std::list<GitRepoBuilder> m_repos;
    QTemporaryDir m_dir;
    QString root = canonical(m_dir.path());
};

} // namespace

// One fixture, three scans (its repositories take a while to build): whole, stopped during the walk,
// stopped during the reports.
TEST_F(ScanEngineEndToEndTest, FindsClassifiesDecidesAndMeasuresEveryProjectWithAndWithoutAStop)
{
    {
        SCOPED_TRACE("whole scan");
        const RecordedScan log = recordScan(root);
        expectScan(log, expectedProjects());
        expectSizesMatchTheDisk(log);
        EXPECT_EQ(log.itemsOf(root + "/app")->last().url, root + "/app");
        EXPECT_EQ(log.project(root + "/holder")->markers, QStringList());
        EXPECT_EQ(log.project(root + "/app/packages/ui")->parentProjectID, log.project(root + "/app")->id);
    }
    {
        SCOPED_TRACE("stopped at the third project found");
        int found = 0;
        const RecordedScan log = recordScan(root, {}, {}, [&found](const ScanEvent& event) {
            return is<ScanEvents::ProjectDiscovered>(event) && ++found == 3;
        });
        expectEngineOrder(log);
        ASSERT_EQ(log.projects().size(), 3);
        EXPECT_TRUE(is<ScanEvents::ProjectDiscovered>(log.events[log.events.size() - 2]));
        EXPECT_TRUE(log.all<ScanEvents::GitStatusUpdated>().empty());
    }
    {
        SCOPED_TRACE("stopped at the first items");
        const RecordedScan log = recordScan(root, {}, {}, is<ScanEvents::ItemsClassified>);
        expectEngineOrder(log);
        EXPECT_EQ(log.projects().size(), expectedProjects().size());
        // Items come as soon as their repository is read, so other repositories may not be read yet.
        for (const ExpectedProject& project : expectedProjects()) {
            if (const std::optional<GitDetails> details = log.detailsOf(root + "/" + project.path)) {
                EXPECT_EQ(details->status, project.status) << qPrintable(project.path);
            }
        }
        EXPECT_EQ(log.all<ScanEvents::ItemsClassified>().size(), 1u);
        EXPECT_TRUE(is<ScanEvents::ItemsClassified>(log.events[log.events.size() - 2]));
    }
}

TEST(ScanEngineHomeTest, HomeOptionsLeaveOutTheDesktopsFoldersButKeepProjectsAndHolders)
{
    TempHome home;
    makeTree(home.path(),
        { "Library/Caches/tool/package.json", ".hidden/tool/package.json", "Music/band/package.json",
            "Tool.app/Contents/package.json", ".local/share/tool/package.json", "code/site/package.json",
            "code/site/node_modules/m/index.js", "code/site/.next/cache/x",
            "notes/node_modules/pkg/index.js" });
    ASSERT_TRUE(writeHiddenLockfile(home.path() + "/code/site/node_modules", { "m" }));

    const RecordedScan log
        = recordScan(home.path(), ScanOptions::of(home.path(), HomeMap::of(home.path(), {}, {})));

    const QString root = canonical(home.path());
    expectEngineOrder(log);
    EXPECT_EQ(relativePaths(log.projects(), root), QStringList({ "code/site", "notes" }));
    EXPECT_EQ(itemSummaries(*log.itemsOf(root + "/code/site")),
        QStringList({ ".next:buildOutput:safe", "node_modules:dependencies:safe" }));
    // Beside no package.json, nothing says what its packages are.
    EXPECT_EQ(
        itemSummaries(*log.itemsOf(root + "/notes")), QStringList({ "node_modules:dependencies:caution" }));
    expectSizesMatchTheDisk(log);
}
