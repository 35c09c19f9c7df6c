/*
 * Checks how mounted shares are recognised and how a new mount is requested. isMountPoint is tried
 * on real folders; outside macOS the platform's ShareMounter runs in a temporary home, with a
 * script in place of the gio tool to record its arguments.
 */
#include "platform/ShareMounter.h"

#include "support/FakeTools.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumtide;

TEST(ShareMounterTest, OnlyTheRootOfAnotherFileSystemIsAMountPoint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("leftover"));
    // The link leads to a real mount point, so isMountPoint has to judge the link itself and not
    // follow it.
    ASSERT_TRUE(QFile::link("/proc", dir.filePath("link")));
    EXPECT_TRUE(isMountPoint("/proc"));
    EXPECT_FALSE(isMountPoint(dir.filePath("leftover")));
    EXPECT_FALSE(isMountPoint(dir.filePath("link"))) << "a link to a mount point is not one";
    EXPECT_FALSE(isMountPoint(dir.filePath("missing")));
}

#ifndef Q_OS_MACOS
// The folder has the name gvfs would give the share, but nothing is mounted on it, so its
// existence alone must not count.
TEST(ShareMounterTest, AShareFolderLeftWithoutItsMountIsNotMounted)
{
    test::TempHome home;
    ASSERT_TRUE(home.isValid());
    home.makeDir(".run/gvfs/smb-share:server=nas.local,share=backups");
    const auto mounter = ShareMounter::forThisPlatform();
    EXPECT_EQ(mounter->mountedFolder(QUrl("smb://nas.local/Backups"), "Backups"), std::nullopt);
}

TEST(ShareMounterTest, ConnectingHandsTheAddressToGioAsOneArgument)
{
    test::TempHome home;
    test::FakeTools tools;
    const QString record = home.filePath("gio-arguments");
    // The script writes one argument per line to a ".part" file and then renames it. The record
    // therefore appears only when complete, and the wait below cannot catch it half written.
    tools.add("gio",
        "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '" + record.toUtf8()
            + ".part'\n"
              "mv '"
            + record.toUtf8() + ".part' '" + record.toUtf8() + "'\n");
    const QUrl share("smb://bob@nas.local/Team Backups");

    ShareMounter::forThisPlatform()->requestMount(share);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(record); }, 10000));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Exactly two lines prove that the address arrived as one argument, with its space encoded as
    // %20.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QString("mount\nsmb://bob@nas.local/Team%20Backups\n"));
}
#endif
