// A stopped FUSE drive (a dead sshfs, a hung share) mounted in an app's folder in the home: the apps page's
// inventory ends within a bound and names the drive among what may be the user's.
#include "HomeAppTrial.h"

#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"

#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;

TEST(StoppedDriveAppTest, TheInventoryDoesNotWaitAndKeepsTheDrivesFolder)
{
    HomeAppTrial trial;
    trial.program(QStringLiteral(".local/opt/firefox/firefox"));
    trial.file(QStringLiteral(".local/opt/firefox/libxul.so"), "elf\n");
    trial.launcher(QStringLiteral("firefox"), QStringLiteral("Firefox"),
        trial.path(QStringLiteral(".local/opt/firefox/firefox")));
    StoppedFuseDrive drive(trial.path(QStringLiteral(".local/opt/firefox")));
    if (!drive.stopAfterWriting(QStringLiteral("photos/a.jpg"), "jpg"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());

    QList<InstalledApp> apps;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] { apps = trial.scan(); })) << "the inventory";
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps[0].url, trial.path(QStringLiteral(".local/opt/firefox/firefox")))
        << "the folder holds another disk: only the program goes";
    EXPECT_TRUE(apps[0].mayBeUsers.contains(drive.path())) << apps[0].mayBeUsers.join(u' ').toStdString();
}

// Where rclone, sshfs and sticks go, a visible folder of the home: the look for the app identifiers of the
// user's projects goes three levels down the home, and never into a drive that does not answer.
TEST(StoppedDriveAppTest, ADriveInAVisibleFolderOfTheHomeDoesNotHoldTheInventory)
{
    HomeAppTrial trial;
    trial.program(QStringLiteral(".local/opt/firefox/firefox"));
    trial.launcher(QStringLiteral("firefox"), QStringLiteral("Firefox"),
        trial.path(QStringLiteral(".local/opt/firefox/firefox")));
    StoppedFuseDrive drive(trial.path(QString()));
    if (!drive.stopAfterWriting(QStringLiteral("tauri.conf.json"), R"({"identifier": "com.example.synced"})"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());

    QList<InstalledApp> apps;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] { apps = trial.scan(); })) << "the inventory";
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps[0].name, QStringLiteral("Firefox"));
}
