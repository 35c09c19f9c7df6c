// The door's second look, right before an item moves: a program working inside keeps it, and so does what
// the scan's look would now hold back; what grew is measured as it went.

#include "trash/TrashService.h"

#include "core/scan/ScanEngineTestSupport.h"
#include "scan/ItemLook.h"
#include "support/AllocatedBytes.h"
#include "support/DiskInside.h"
#include "support/HoldingProcess.h"
#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace vellumtide;
using vellumtide::test::HoldingProcess;
using vellumtide::test::TempHome;

namespace {

// A project with a pre-selected build folder and node_modules, as a scan leaves them.
class TrashDoorAgainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        root = home.makeDir("work");
        home.writeFile("work/app/package.json", "{ \"scripts\": { \"build\": \"vite build\" } }\n");
        home.writeFile("work/app/node_modules/left-pad/lib/deep/index.js", QByteArray(9'000, 'l'));
        home.writeFile("work/app/dist/bundle.js", QByteArray(5'000, 'd'));
    }

    QString app(const QString& relative) const { return root + "/app/" + relative; }

    // The items as the scan found them: looked at again at the door.
    QList<TrashService::Item> scanned(const QStringList& relatives) const
    {
        QList<TrashService::Item> items;
        for (const QString& relative : relatives) {
            TrashService::Item item = TrashService::itemAt(app(relative), TrashService::Claim::project);
            item.lookAgain = true;
            items.append(item);
        }
        return items;
    }

    QStringList trashed() const
    {
        return QDir(home.dataHome() + "/Trash/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    TempHome home;
    QString root;
};

// How a program uses an item: its working folder, or a file it holds open, deep inside.
struct UseCase {
    const char* name;
    QString workingFolder; // relative to the project, or empty
    QString heldFile; // likewise
};

class TrashDoorInUseTest : public TrashDoorAgainTest, public ::testing::WithParamInterface<UseCase> { };

TEST_P(TrashDoorInUseTest, AProgramUsingAnItemKeepsItNamedAndTheOthersGo)
{
    const UseCase& use = GetParam();
    const QList<TrashService::Item> items = scanned({ "node_modules", "dist" });
    HoldingProcess sim(QStringLiteral("sim"),
        use.workingFolder.isEmpty() ? QString() : app(use.workingFolder),
        use.heldFile.isEmpty() ? QString() : app(use.heldFile));
    ASSERT_TRUE(sim.isRunning());

    const TrashOutcome outcome = TrashService::trash(items, root);

    EXPECT_EQ(outcome.trashed, QStringList { app("dist") });
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures.first().url, app("node_modules"));
    EXPECT_EQ(outcome.failures.first().message,
        QStringLiteral("Not moved: in use by sim (process %1)").arg(sim.pid()));
    EXPECT_TRUE(QFileInfo::exists(app("node_modules/left-pad/lib/deep/index.js")));
    EXPECT_EQ(trashed(), QStringList { "dist" });
}

const UseCase useCases[] = {
    { "working folder deep inside", "node_modules/left-pad/lib/deep", {} },
    { "file held open deep inside", {}, "node_modules/left-pad/lib/deep/index.js" },
};

INSTANTIATE_TEST_SUITE_P(Uses, TrashDoorInUseTest, ::testing::ValuesIn(useCases),
    [](const ::testing::TestParamInfo<UseCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

TEST_F(TrashDoorAgainTest, ARepositoryClonedInSinceTheScanKeepsTheItemNamed)
{
    const QList<TrashService::Item> items = scanned({ "node_modules", "dist" });
    const QString hotfix = app("dist/hotfix");
    ASSERT_EQ(QProcess::execute("git", { "init", "-q", hotfix }), 0);
    home.writeFile("work/app/dist/hotfix/README.md", "work in progress\n");

    const TrashOutcome outcome = TrashService::trash(items, root);

    EXPECT_EQ(outcome.trashed, QStringList { app("node_modules") });
    EXPECT_EQ(outcome.failures,
        (QList<TrashFailure> { { app("dist"),
            "Not moved: it changed since the scan: holds a repository of its own at hotfix" } }));
    EXPECT_TRUE(QFileInfo::exists(hotfix + "/README.md"));
}

TEST_F(TrashDoorAgainTest, WhatGrewSinceTheScanIsMeasuredAsItWent)
{
    const QList<TrashService::Item> items = scanned({ "dist" });
    home.writeFile("work/app/dist/late/chunk.js", QByteArray(300'000, 'c'));
    const qint64 now = vellumtide::test::allocatedBytes(app("dist"));

    const TrashOutcome outcome = TrashService::trash(items, root);

    EXPECT_EQ(outcome.trashed, QStringList { app("dist") });
    ASSERT_TRUE(outcome.measured.contains(app("dist")));
    EXPECT_EQ(outcome.measured.value(app("dist")).bytes, now);
}

TEST_F(TrashDoorAgainTest, AToolsItemIsNotLookedAtAsTheScanLooks)
{
    // A cache entry or a model has a rule of its own: a marker of the scan's look does not keep it.
    ASSERT_EQ(QProcess::execute("git", { "init", "-q", app("dist/hotfix") }), 0);
    const TrashOutcome outcome = TrashService::trash({ TrashService::itemAt(app("dist")) }, root);
    EXPECT_EQ(outcome.trashed, QStringList { app("dist") });
    EXPECT_TRUE(outcome.measured.isEmpty());
}

// A FUSE drive whose daemon stopped, mounted inside one item: the door says which drive did not answer for
// that item alone, within its bound, and the item elsewhere goes.
TEST_F(TrashDoorAgainTest, AStoppedDriveInsideOneItemKeepsOnlyThatOne)
{
    vellumtide::test::StoppedFuseDrive drive(app("node_modules"));
    if (!drive.stopAfterWriting(QStringLiteral("blob"), "blob"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    const QList<TrashService::Item> items = scanned({ "node_modules", "dist" });
    TrashService::Steps steps;
    steps.usersTimeout = 2;

    const TrashOutcome outcome = TrashService::trash(items, root, {}, steps);

    EXPECT_EQ(outcome.trashed, QStringList { app("dist") });
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures.first().message.startsWith(
        "Not moved: could not tell whether a program uses it: the file system at " + drive.path()
        + " did not answer within 2 seconds"))
        << outcome.failures.first().message.toStdString();
}

// A build folder that is a disk of its own (a tmpfs mounted at dist for speed): the walk never enters
// another disk, and the door refuses it, so the scan holds it back in the door's words instead of ticking
// what every Move to Trash would then fail on.
TEST_F(TrashDoorAgainTest, AnItemThatIsAnotherDiskIsHeldBackByTheScanAsByTheDoor)
{
    const vellumtide::test::DiskInside disk(app("dist"));
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    home.writeFile("work/app/dist/bundle.js", QByteArray(5'000, 'd'));

    const vellumtide::test::RecordedScan log = vellumtide::test::recordScan(root);
    const std::optional<QList<CleanableItem>> items = log.itemsOf(vellumtide::test::canonical(app("")));
    ASSERT_TRUE(items);
    const auto dist = std::find_if(items->cbegin(), items->cend(),
        [](const CleanableItem& item) { return item.name == QLatin1String("dist"); });
    ASSERT_NE(dist, items->cend());
    EXPECT_EQ(dist->confidence, CleanConfidence::caution);
    const std::optional<QString> doors = ItemLook::whyHeldBack(app("dist"));
    EXPECT_EQ(doors, QStringLiteral("another disk is mounted here"));
    EXPECT_TRUE(doors && dist->note.startsWith(*doors))
        << "the scan's row leads with the door's words: " << dist->note.toStdString();

    const TrashOutcome outcome = TrashService::trash(scanned({ "dist" }), root);
    EXPECT_TRUE(outcome.trashed.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(app("dist/bundle.js")));
}

} // namespace
