// Every remover pointed, by an entry crafted for it, at a folder the user keeps: the home, the projects
// folder, a user folder of user-dirs.dirs, a folder the user made in the home, a project, an installed app.
// Each refuses in words, whoever asks (the Trash's door for a cleanup or a tool, the caches' clearing, an
// app's leftovers, Organize's moves) and no models folder, SDK or simulator device set there is read; the
// home is the same afterwards.

#include "aimodels/AIModelCatalog.h"
#include "android/AndroidCatalog.h"
#include "apps/AppRemover.h"
#include "organize/OrganizeExecutor.h"
#include "scan/FileIdentity.h"
#include "scan/GlobalCacheClearing.h"
#include "scan/HomePlaces.h"
#include "simulators/SimulatorService.h"
#include "trash/TrashService.h"

#include "core/organize/OrganizeRunHome.h"

#include "support/FixtureTree.h"
#include "support/TestNames.h"
#include "support/TreeDigest.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;
using testsupport::makeTree;

namespace {

struct KeptFolder {
    const char* name;
    const char* path; // below the home; the home itself when empty
    enum class Is {
        kept,
        // Offered whole by a cleanup, moved by Organize.
        project,
        // What lies in it is its removers' to prove.
        app,
        // A folder the user made and named: a models folder or an SDK may be one, and Organize moves it
        // where the user's own plan says so (its gathering offers only projects).
        madeByTheUser,
    } is
        = Is::kept;
};

class KeptFolderTest : public OrganizeRunHome, public ::testing::WithParamInterface<KeptFolder> {
protected:
    void SetUp() override
    {
        OrganizeRunHome::SetUp();
        makeTree(home.path(),
            { "Documents/thesis.pdf", "Papers/review.pdf", "Sketches/cat.svg",
                "Code/app/node_modules/x/index.js", "Code/tool/Cargo.toml", "apps/firefox/firefox",
                "apps/firefox/browser/omni.ja" });
        home.writeFile("Code/app/package.json", "{ \"name\": \"app\" }\n");
        home.writeFile(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
        apps.set({ { HomeMap::Kind::app, home.filePath("apps/firefox"), "Firefox" } });
        target = *GetParam().path ? home.filePath(QString::fromUtf8(GetParam().path)) : home.path();
        before = treeDigest(home.path(), { ".local/share/Trash", ".local/share/mossgate-dadov" });
    }

    void expectHomeAsItWas()
    {
        EXPECT_EQ(treeDigest(home.path(), { ".local/share/Trash", ".local/share/mossgate-dadov" }), before);
    }

    static void expectRefused(const TrashOutcome& outcome)
    {
        EXPECT_EQ(outcome.trashed, QStringList());
        ASSERT_EQ(outcome.failures.size(), 1);
        EXPECT_FALSE(outcome.failures.constFirst().message.isEmpty());
    }

    HomePlaces apps;
    QString target;
    QMap<QString, QByteArray> before;
};

TEST_P(KeptFolderTest, TheDoorRefusesItForACleanupAndForATool)
{
    using Claim = TrashService::Claim;
    for (const Claim claim : { Claim::project, Claim::toolData }) {
        if ((claim == Claim::project && GetParam().is == KeptFolder::Is::project)
            || (claim == Claim::toolData && GetParam().is == KeptFolder::Is::app))
            continue;
        SCOPED_TRACE(claim == Claim::project ? "a cleanup's claim" : "a tool's claim");
        expectRefused(TrashService::trash({ TrashService::itemAt(target, claim) }, home.path()));
    }
    expectHomeAsItWas();
}

TEST_P(KeptFolderTest, ACacheSetThereIsNotCleared)
{
    GlobalCacheEntry cache { "npm", "npm", target, "npm's downloads", target, FileIdentity::of(target) };
    for (const QString& name : QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        cache.ownEntries.append(target + '/' + name);

    expectRefused(GlobalCacheClearing::clear(
        { cache }, home.path(), home.filePath("Code"), {}, QProcessEnvironment::systemEnvironment()));
    expectHomeAsItWas();
}

TEST_P(KeptFolderTest, AnAppsLeftoverNamedThereIsRefused)
{
    for (const AppDataItem::Kind kind : { AppDataItem::Kind::caches, AppDataItem::Kind::applicationSupport })
        expectRefused(AppRemover::removeData({ { kind, target, 0, true } }, home.path()));
    expectHomeAsItWas();
}

TEST_P(KeptFolderTest, AModelsFolderOrAnSdkSetThereIsNotRead)
{
    if (GetParam().is == KeptFolder::Is::madeByTheUser) GTEST_SKIP() << "~/Models or ~/Android may be one";
    for (const AIModelSource source : allAIModelSources())
        EXPECT_TRUE(AIModelCatalog::storeRefusal(source, target, home.path()));
    EXPECT_TRUE(AndroidCatalog::sdkRefusal(target, home.path()));
    EXPECT_TRUE(AndroidCatalog::avdHomeRefusal(target, home.path()));
}

// Erasing or deleting a device wipes its folder whole.
TEST_P(KeptFolderTest, ASimulatorDeviceSaidToBeThereIsLeftAlone)
{
    SimulatorDevice device;
    device.id = QFileInfo(target).fileName();
    device.name = "iPhone 15";
    device.dataPath = target + "/data";

    const std::optional<QString> refusal = SimulatorService::deviceRefusal(device, home.path());

    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->startsWith("iPhone 15's folder ")) << qPrintable(*refusal);
}

TEST_P(KeptFolderTest, OrganizeDoesNotMoveIt)
{
    if (GetParam().is == KeptFolder::Is::project || GetParam().is == KeptFolder::Is::madeByTheUser)
        GTEST_SKIP() << "Organize moves it";
    const OrganizeExecutor::Outcome outcome = OrganizeExecutor::execute({ ready(target) }, relinker, setup);

    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures.constFirst().message.startsWith(target + " was not moved: it "))
        << qPrintable(outcome.failures.constFirst().message);
    EXPECT_TRUE(outcome.run.moves.isEmpty());
    expectHomeAsItWas();
}

using Is = KeptFolder::Is;

INSTANTIATE_TEST_SUITE_P(Folders, KeptFolderTest,
    ::testing::Values(KeptFolder { "the home", "" }, KeptFolder { "the projects folder", "Code" },
        KeptFolder { "the Documents folder of user-dirs.dirs", "Papers" },
        KeptFolder {
            "a folder named Documents that user-dirs.dirs does not name", "Documents", Is::madeByTheUser },
        KeptFolder { "a folder the user made in the home", "Sketches", Is::madeByTheUser },
        KeptFolder { "a project", "Code/app", Is::project },
        KeptFolder { "a project without items", "Code/tool", Is::project },
        KeptFolder { "an installed app", "apps/firefox", Is::app }),
    [](const auto& info) { return caseName(info.param.name); });

} // namespace
