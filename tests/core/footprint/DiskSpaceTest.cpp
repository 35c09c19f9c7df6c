/*
 * Checks free-space figures against the operating system's own statvfs reading and against
 * hand-made values. The volume is live, so the reading under test is taken between two direct ones
 * and only the total is compared exactly. The remaining tests cover paths that do not exist, the
 * arithmetic of used space and the comparison of two volumes.
 */
#include "footprint/DiskSpace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/statvfs.h>

using namespace vellumtide;

namespace {

TEST(DiskSpace, ReadsTheVolumeAsStatvfsReportsIt)
{
    QTemporaryDir dir;
    struct statvfs before { };
    ASSERT_EQ(::statvfs(QFile::encodeName(dir.path()).constData(), &before), 0);
    const std::optional<DiskSpace> disk = DiskSpace::current(dir.path());
    struct statvfs after { };
    ASSERT_EQ(::statvfs(QFile::encodeName(dir.path()).constData(), &after), 0);

    ASSERT_TRUE(disk.has_value());
    // Block counts are in units of f_frsize, the fragment size, not of f_bsize.
    EXPECT_EQ(disk->total, qint64(before.f_blocks) * qint64(before.f_frsize));
    // Other programs write meanwhile: the figure lies between the two readings around it.
    const qint64 availableBefore = qint64(before.f_bavail) * qint64(before.f_frsize);
    const qint64 availableAfter = qint64(after.f_bavail) * qint64(after.f_frsize);
    EXPECT_GE(disk->available, std::min(availableBefore, availableAfter));
    EXPECT_LE(disk->available, std::max(availableBefore, availableAfter));
    // What df counts as neither used nor available: the blocks kept back for the system.
    const auto reserved
        = [](const struct statvfs& v) { return qint64(v.f_bfree - v.f_bavail) * qint64(v.f_frsize); };
    EXPECT_GE(disk->reserved, std::min(reserved(before), reserved(after)));
    EXPECT_LE(disk->reserved, std::max(reserved(before), reserved(after)));
}

TEST(DiskSpace, AMissingPathHasNoFigures)
{
    QTemporaryDir dir;
    EXPECT_EQ(DiskSpace::current(dir.filePath("missing/deeper")), std::nullopt);
    EXPECT_EQ(DiskSpace::current(QString()), std::nullopt);
}

TEST(DiskSpace, UsedIsNeverNegative)
{
    EXPECT_EQ((DiskSpace { 100, 30 }).used(), 70);
    // More available than the total would give 100 - 130 = -30; the result is held at 0.
    EXPECT_EQ((DiskSpace { 100, 130 }).used(), 0);
    EXPECT_EQ((DiskSpace { 0, 0 }).used(), 0);
}

TEST(DiskSpace, SameVolumeComparesDevicesAndRefusesMissingPaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("inner"));
    EXPECT_TRUE(DiskSpace::sameVolume(dir.filePath("inner"), dir.path()));
    // /proc is a file system of its own, so its device differs from the temporary folder's.
    EXPECT_FALSE(DiskSpace::sameVolume("/proc", dir.path()));
    // Equal paths are not enough: with nothing there, no device can be compared.
    EXPECT_FALSE(DiskSpace::sameVolume(dir.filePath("missing"), dir.filePath("missing")));
}

} // namespace
