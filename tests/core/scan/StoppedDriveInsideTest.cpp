#include "core/scan/ScanEngineTestSupport.h"

#include "support/GitRepoBuilder.h"
#include "support/StoppedFuseDrive.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// A dead network share or a stopped FUSE daemon mounted inside a synced project, beside or inside its
// node_modules: the scan ends while it does not answer, the item that holds it is held back by name, and
// the project is not offered whole, since the looks learn of the mount from the mount table without asking
// it.
struct DriveInside {
    const char* name;
    QString parent; // relative to the project
    bool insideTheItem;
};

class StoppedDriveInsideTest : public testing::TestWithParam<DriveInside> { };

TEST_P(StoppedDriveInsideTest, TheScanEndsAndHoldsBackWhatHoldsIt)
{
    GitRepoBuilder repo;
    repo.write(".gitignore", "node_modules/\nmnt/\n").write("package.json", "{}\n").commit();
    repo.addBareRemote();
    repo.push();
    repo.write("node_modules/x/index.js", "x\n")
        .write("node_modules/.package-lock.json", hiddenLockfile({ "x" }));
    ASSERT_TRUE(QDir().mkpath(repo.filePath(GetParam().parent)));
    StoppedFuseDrive drive(repo.filePath(GetParam().parent));
    if (!drive.stopAfterWriting(QStringLiteral("work/package.json"), "{}\n"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());

    QList<CleanableItem> items;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] {
        const RecordedScan log = recordScan(repo.path());
        if (const auto found = log.itemsOf(canonical(repo.path()))) items = *found;
    }));
    const auto modules = std::find_if(items.cbegin(), items.cend(),
        [](const CleanableItem& item) { return item.name == QLatin1String("node_modules"); });
    ASSERT_NE(modules, items.cend());
    EXPECT_EQ(modules->confidence, GetParam().insideTheItem ? CleanConfidence::caution : CleanConfidence::safe);
    EXPECT_EQ(modules->note.startsWith(QLatin1String("another disk is mounted at ")), GetParam().insideTheItem)
        << qPrintable(modules->note);
    EXPECT_TRUE(std::none_of(items.cbegin(), items.cend(),
        [](const CleanableItem& item) { return item.kind == ArtifactKind::wholeProject; }))
        << "a project holding another disk is not offered whole";
}

INSTANTIATE_TEST_SUITE_P(Places, StoppedDriveInsideTest,
    testing::Values(DriveInside { "beside the item", "mnt", false },
        DriveInside { "inside the item", "node_modules/x", true }),
    [](const auto& info) { return caseName(info.param.name); });

} // namespace
