#include "android/AndroidCatalog.h"
#include "android/AndroidCatalogError.h"

#include "core/android/AndroidHome.h"
#include "support/HoldingProcess.h"
#include "support/OverlayTemp.h"
#include "support/PatientBounds.h"
#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"

#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;
namespace Catalog = vellumtide::AndroidCatalog;

namespace {

// A check that reading every process on a loaded machine does not outlast.
const Catalog::ProcessCheck kPatientCheck { kPatientSeconds, {} };

// The reason of the check's failure, or the names it found joined with ",".
QString outcome(const QString& folder, const Catalog::ProcessCheck& check = kPatientCheck)
{
    try {
        return Catalog::isRunning(folder, check).join(u',');
    } catch (const AndroidCatalogError& error) {
        EXPECT_EQ(error.kind(), AndroidCatalogError::Kind::processCheckFailed);
        return QStringLiteral("failed: ") + error.payload();
    }
}

TEST(AndroidRunningCheckTest, SeesAnEmulatorHoldingAFile)
{
    AndroidHome android;
    const QString pixel = android.avdFile(QStringLiteral("Pixel_8.avd"));
    EXPECT_EQ(outcome(pixel), "") << "nothing holds its files yet";
    {
        RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/userdata-qemu.img")));
        // The kernel's name of the process, cut to 15 characters.
        EXPECT_EQ(outcome(pixel), "qemu-system-x86");
        EXPECT_EQ(outcome(android.avdFile(QStringLiteral("Tablet.avd"))), "") << "another AVD is not running";
    }
    {
        RunningProcess editor(
            android.avdFile(QStringLiteral("Pixel_8.avd/config.ini")), QStringLiteral("indexer"));
        EXPECT_EQ(outcome(pixel), "") << "a process that is no emulator does not count";
    }
    android.home.makeSymlink(QStringLiteral(".android/avd/Link.avd"), pixel);
    for (const char* folder : { "Link.avd", "Pixel_8.ini" })
        EXPECT_EQ(outcome(android.avdFile(QLatin1String(folder))),
            "failed: AVD folder is missing or is a symbolic link");
    EXPECT_EQ(outcome(android.avdFile(QStringLiteral("Gone.avd"))),
        "failed: " + android.avdFile(QStringLiteral("Gone.avd"))
            + " could not be read: No such file or directory");
}

TEST(AndroidRunningCheckTest, AnEmulatorWorkingInTheFolderIsSeen)
{
    AndroidHome android;
    const QString pixel = android.avdFile(QStringLiteral("Pixel_8.avd"));
    HoldingProcess emulator(QStringLiteral("emulator"), pixel);
    ASSERT_TRUE(emulator.isRunning());
    EXPECT_EQ(outcome(pixel), "emulator");
}

// A FUSE drive whose daemon stopped (as a dead sshfs): the check of an AVD elsewhere answers as ever, and
// one of an AVD on the drive fails within its bound, naming the drive.
TEST(AndroidRunningCheckTest, AStoppedFuseDriveHoldsUpOnlyTheAVDOnIt)
{
    AndroidHome android;
    StoppedFuseDrive drive;
    if (!drive.stopAfterWriting(QStringLiteral("Far.avd/userdata-qemu.img"), "far"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/userdata-qemu.img")));
    EXPECT_EQ(outcome(android.avdFile(QStringLiteral("Pixel_8.avd"))), "qemu-system-x86");
    EXPECT_EQ(outcome(android.avdFile(QStringLiteral("Tablet.avd"))), "");
    // The folder's files are gathered before any process is read: the bound is met on the drive.
    Catalog::ProcessCheck check;
    check.timeout = 2;
    const QString far = outcome(drive.path() + QStringLiteral("/Far.avd"), check);
    EXPECT_TRUE(
        far.startsWith("failed: the file system at " + drive.path() + " did not answer within 2 seconds"))
        << far.toStdString();
}

TEST(AndroidInventoryTest, RunningSharedAndUncheckableAVDsAreNotRemovable)
{
    AndroidHome android;
    RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/userdata-qemu.img")));
    const AndroidInventory inventory = Catalog::inventory(android.home.path(), {}, kPatientCheck);
    QStringList lines;
    for (const AndroidAVD& avd : inventory.avds)
        lines << avd.name + (avd.isRunning ? " running" : "") + (avd.isRemovable ? " removable" : "");
    EXPECT_EQ(lines,
        QStringList({ "Old", "Outside", "Pixel_8 running", "Shared_A", "Shared_B", "Tablet removable" }));
    ASSERT_EQ(inventory.components.size(), 5);
    EXPECT_EQ(inventory.components[1].avdNames, QStringList { "Pixel_8" });
}

// In a container /tmp and the home lie on an overlay, whose files show another device than their folders:
// a check that stops at a device boundary sees nobody holding them.
TEST(AndroidInventoryTest, AnEmulatorHoldingAFileOnAnOverlayIsSeen)
{
    OverlayTemp overlay;
    if (!overlay.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(overlay.skipReason().toStdString());
    AndroidHome android;
    ASSERT_TRUE(android.home.path().startsWith(overlay.path() + u'/'));
    const QString pixel = android.avdFile(QStringLiteral("Pixel_8.avd"));
    android.home.writeFile(QStringLiteral(".android/avd/Pixel_8.avd/snapshots/default_boot/ram.bin"), "ram");
    RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/snapshots/default_boot/ram.bin")));
    EXPECT_EQ(outcome(pixel), "qemu-system-x86");
    EXPECT_EQ(outcome(android.avdFile(QStringLiteral("Tablet.avd"))), "");
    QStringList lines;
    for (const AndroidAVD& avd : Catalog::inventory(android.home.path(), {}, kPatientCheck).avds)
        lines << avd.name + (avd.isRunning ? " running" : "") + (avd.isRemovable ? " removable" : "");
    EXPECT_EQ(lines,
        QStringList({ "Old", "Outside", "Pixel_8 running", "Shared_A", "Shared_B", "Tablet removable" }));
}

// A FUSE drive elsewhere whose daemon stopped keeps no AVD from being told; one whose folder can't be
// checked says why.
TEST(AndroidInventoryTest, EachAVDIsToldOnItsOwnAndADoubtIsSaid)
{
    AndroidHome android;
    StoppedFuseDrive drive;
    if (!drive.stopAfterWriting(QStringLiteral("Far.avd/userdata-qemu.img"), "far"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    android.home.makeSymlink(QStringLiteral(".android/avd/Linked.avd"),
        android.home.makeDir(QStringLiteral("elsewhere/Linked.avd")));
    android.home.writeFile(QStringLiteral(".android/avd/Linked.ini"), "path.rel=avd/Linked.avd\n");
    RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/userdata-qemu.img")));
    QStringList lines;
    for (const AndroidAVD& avd : Catalog::inventory(android.home.path(), {}, kPatientCheck).avds)
        lines << avd.name + (avd.isRunning ? " running" : "") + (avd.isRemovable ? " removable" : "")
                + (avd.runningCheckDoubt ? ": " + *avd.runningCheckDoubt : QString());
    EXPECT_EQ(lines,
        QStringList({ "Linked: AVD folder is missing or is a symbolic link", "Old", "Outside",
            "Pixel_8 running", "Shared_A", "Shared_B", "Tablet removable" }));
}

TEST(AndroidInventoryTest, EmptyHomesAndAVDsWithoutAnSdk)
{
    TempHome home;
    EXPECT_TRUE(Catalog::inventory(home.path(), {}, kPatientCheck).isEmpty());
    home.writeFile(QStringLiteral(".android/avd/A.ini"), "path.rel=avd/A.avd\n");
    home.writeFile(QStringLiteral(".android/avd/A.avd/userdata-qemu.img"), QByteArray(4096, 'a'));
    const AndroidInventory inventory = Catalog::inventory(home.path(), {}, kPatientCheck);
    ASSERT_EQ(inventory.avds.size(), 1);
    EXPECT_GT(inventory.avds[0].sizeBytes, 0);
    EXPECT_TRUE(inventory.avds[0].isRemovable);
    EXPECT_TRUE(inventory.components.isEmpty());
}

} // namespace
