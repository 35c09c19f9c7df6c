/*
 * Checks that the kept mount table notices a disk being mounted and unmounted inside a temporary
 * home. The same query runs before the mount, twice while it lasts and once after it, and the kept
 * table is also compared with a fresh read.
 */
#include "base/MountTable.h"

#include "support/DiskInside.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdlib.h>

using namespace vellumtide;

namespace {

bool listsPoint(const MountTable& table, const QByteArray& point)
{
    const QList<MountTable::Mount>& mounts = table.mounts();
    return std::any_of(mounts.cbegin(), mounts.cend(),
        [&point](const MountTable::Mount& mount) { return mount.point == point; });
}

// The kept table follows each mount and unmount, however often it was asked for meanwhile.
TEST(MountTableTest, TheKeptTableFollowsEachMountAndUnmount)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    ASSERT_FALSE(MountTable::current().mounts().isEmpty());
    char real[PATH_MAX];
    ASSERT_NE(::realpath(QFile::encodeName(home.path()).constData(), real), nullptr);
    // The home is resolved first because mount points are compared byte for byte, and the disk's
    // own folder is not there to resolve yet.
    const QByteArray point = QByteArray(real) + "/disk";
    ASSERT_FALSE(listsPoint(MountTable::current(), point));

    auto disk = std::make_unique<vellumtide::test::DiskInside>(home.filePath("disk"));
    if (!disk->isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk->skipReason().toStdString());
    EXPECT_TRUE(listsPoint(MountTable::current(), point));
    EXPECT_TRUE(listsPoint(MountTable::current(), point)) << "and asked again, unchanged";
    EXPECT_EQ(MountTable::current().mounts(), MountTable::read().mounts());

    // Destroying the disk has to unmount it before returning, since the table is asked at once.
    disk.reset();
    EXPECT_FALSE(listsPoint(MountTable::current(), point));
}

} // namespace
