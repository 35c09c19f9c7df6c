// One home where the map gives folders to others than a project: Documents kept in git for a notes tool (the
// user's), Go's module cache in the projects folder where only ~/.bashrc's GOPATH names it (a store), a
// virtual environment outside any project and a program registered as an installed app. Every consumer of the
// map is run on it: the scan, the Trash's door with a cleanup's and a tool's claim, the global caches'
// clearing, an app's removal of its data, the models and Android SDK folders, and Organize. None takes
// anything of those folders, and the home is the same afterwards.

#include "core/scan/ScanEngineTestSupport.h"

#include "agents/AgentHistoryIndex.h"
#include "aimodels/AIModelCatalog.h"
#include "android/AndroidCatalog.h"
#include "apps/AppRemover.h"
#include "organize/OrganizeCandidates.h"
#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheClearing.h"
#include "scan/HomeMap.h"
#include "scan/HomePlaces.h"
#include "trash/TrashService.h"

#include "support/FixtureTree.h"
#include "support/TempHome.h"
#include "support/TreeDigest.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;
using testsupport::makeTree;

namespace {

class GivenAwayHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        makeTree(home.path(),
            { "Documents/build/thesis.pdf", "Documents/out/passport.png", "Code/app/package.json",
                "Code/pkg/mod/github.com/acme/widget@v1.2.0/go.mod",
                "Code/pkg/mod/github.com/acme/widget@v1.2.0/node_modules/dep/index.js", "venvs/ml/pyvenv.cfg",
                "venvs/ml/lib/python3.11/site-packages/numpy/setup.py",
                "venvs/ml/lib/python3.11/site-packages/numpy/node_modules/x/index.js", "firefox/firefox",
                "firefox/browser/node_modules/x/index.js" });
        home.writeFile("Documents/package.json", "{ \"name\": \"notes\" }\n");
        home.writeFile("Documents/.gitignore", "*\n");
        home.writeFile(".bashrc", "export GOPATH=$HOME/Code\n");
        for (const QStringList& arguments :
            { QStringList { "init", "-q" }, QStringList { "add", "-f", ".gitignore", "package.json" },
                QStringList { "commit", "-q", "-m", "notes" } })
            ASSERT_EQ(QProcess::execute("git",
                          QStringList { "-C", home.filePath("Documents"), "-c", "user.name=Test", "-c",
                              "user.email=test@example.com" }
                              + arguments),
                0);
        apps.set({ { HomeMap::Kind::app, home.filePath("firefox"), "Firefox" } });
        before = treeDigest(home.path(), { ".local/share/Trash" });
    }

    // The folders the map gives away and a folder inside each that looks like a cleanup's item.
    QStringList givenAway() const
    {
        return { home.filePath("Documents/build"), home.filePath("Documents/out"),
            home.filePath("Code/pkg/mod/github.com/acme/widget@v1.2.0/node_modules"),
            home.filePath("venvs/ml/lib/python3.11/site-packages/numpy/node_modules"),
            home.filePath("firefox/browser/node_modules") };
    }

    TempHome home;
    HomePlaces apps;
    QMap<QString, QByteArray> before;
};

TEST_F(GivenAwayHome, TheMapGivesEachFolderToItsOwner)
{
    const HomeMap map = HomeMap::current(home.path());
    const QList<HomeMap::Kind> kinds { HomeMap::Kind::userFolder, HomeMap::Kind::userFolder,
        HomeMap::Kind::toolStore, HomeMap::Kind::environment, HomeMap::Kind::app };
    for (qsizetype index = 0; index < kinds.size(); ++index)
        EXPECT_EQ(map.whose(givenAway()[index]).kind, kinds[index]) << qPrintable(givenAway()[index]);
}

TEST_F(GivenAwayHome, TheScanRecordsNoneAsAProjectNorItsFoldersAsItems)
{
    for (const QString& root : { home.path(), home.filePath("Code") }) {
        const RecordedScan log = recordScan(root, ScanOptions::of(root, HomeMap::current(home.path())));

        QStringList projects;
        for (const Project& project : log.projects())
            projects.append(project.url);
        EXPECT_EQ(projects, QStringList { canonical(home.filePath("Code/app")) }) << qPrintable(root);
        for (const auto& classified : log.all<ScanEvents::ItemsClassified>())
            EXPECT_TRUE(classified.items.isEmpty()) << qPrintable(classified.items.first().url);
    }
}

TEST_F(GivenAwayHome, TheDoorLetsNoneGoForACleanupNorTheUsersForATool)
{
    // Inside an environment or an app a tool's data is its own removers' to prove, so a tool's claim is
    // tried on the user's folder alone.
    for (const TrashService::Claim claim : { TrashService::Claim::project, TrashService::Claim::toolData }) {
        QList<TrashService::Item> items;
        for (const QString& path : claim == TrashService::Claim::project ? givenAway() : givenAway().first(2))
            items.append(TrashService::itemAt(path, claim));

        const TrashOutcome outcome = TrashService::trash(items, home.path());

        EXPECT_EQ(outcome.trashed, QStringList());
        EXPECT_EQ(outcome.failures.size(), items.size());
    }
    EXPECT_EQ(treeDigest(home.path(), { ".local/share/Trash" }), before);
}

TEST_F(GivenAwayHome, ClearingTheGlobalCachesAndOrganizingTakeNoneOfThem)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QList<GlobalCacheEntry> caches
        = GlobalCacheCatalog::entries(home.path(), environment, home.filePath("Code"));
    GlobalCacheClearing::clear(caches, home.path(), home.filePath("Code"), {}, environment);

    // As found by a walk or a scan; a folder the user adds by hand is theirs to move.
    QStringList folders = givenAway();
    for (const char* owner :
        { "Documents", "Code/pkg/mod/github.com/acme/widget@v1.2.0", "venvs/ml", "firefox" })
        folders.append(home.filePath(owner));
    const QList<OrganizeCandidate> gathered = OrganizeCandidates::gather(
        { folders, {}, { home.filePath("Code") }, {} }, AgentHistoryIndex {}, HomeMap::current(home.path()));

    EXPECT_TRUE(gathered.isEmpty()) << qPrintable(gathered.first().path);
    EXPECT_EQ(treeDigest(home.path(), { ".local/share/Trash" }), before);
}

// A models folder or an SDK a setting or a variable puts at one of them is not read, so nothing there is
// offered; an app's data named there is refused.
TEST_F(GivenAwayHome, TheAppsModelsAndAndroidRemoversTakeNoneOfThem)
{
    QStringList folders = givenAway();
    for (const char* owner : { "Documents", "Code/pkg/mod", "venvs/ml", "firefox" })
        folders.append(home.filePath(owner));
    QList<AppDataItem> data;
    for (const QString& folder : folders) {
        for (const AIModelSource source : allAIModelSources())
            EXPECT_TRUE(AIModelCatalog::storeRefusal(source, folder, home.path())) << qPrintable(folder);
        EXPECT_TRUE(AndroidCatalog::sdkRefusal(folder, home.path())) << qPrintable(folder);
        EXPECT_TRUE(AndroidCatalog::avdHomeRefusal(folder, home.path())) << qPrintable(folder);
        data.append({ AppDataItem::Kind::caches, folder, 0, true });
    }

    const TrashOutcome outcome = AppRemover::removeData(data, home.path());

    EXPECT_EQ(outcome.trashed, QStringList());
    EXPECT_EQ(treeDigest(home.path(), { ".local/share/Trash" }), before);
}

} // namespace
