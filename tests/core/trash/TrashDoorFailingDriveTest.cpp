#include "trash/TrashService.h"

#include "support/FailingDrive.h"
#include "support/RefusedFacility.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace vellumtide;

namespace {

// One call of the drive that fails while the door moves an item that lies on it into the drive's Trash.
struct FailingTrashCall {
    const char* name;
    QStringList calls; // as FailingDrive::failOn takes them
    bool trashMadeBefore = true; // the drive's Trash is there before the move
};

class TrashDoorFailingDriveTest : public ::testing::TestWithParam<FailingTrashCall> {
protected:
    void SetUp() override
    {
        if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
        project = drive.path() + "/app";
        item = project + "/build";
        ASSERT_TRUE(QDir().mkpath(item));
        QFile file(item + "/content");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("inside") == 6);
        file.close();
        volumeTrash = drive.path() + QString("/.Trash-%1").arg(::getuid());
    }

    QByteArray content() const
    {
        QFile file(item + "/content");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TrashOutcome moveItem() const
    {
        return TrashService::trash({ { item, FileIdentity::of(item) } }, project);
    }

    test::FailingDrive drive;
    QString project;
    QString item;
    QString volumeTrash;
};

// The drive fails one call of the move: the item stays whole where it was, the failure is its own line,
// nothing waits in the Trash for an item that never came, and once the drive heals the same item moves and
// comes back.
TEST_P(TrashDoorFailingDriveTest, TheItemStaysNamedUntilTheDriveHealsThenMovesAndComesBack)
{
    if (GetParam().trashMadeBefore) {
        ASSERT_TRUE(QDir().mkpath(volumeTrash + "/info") && QDir().mkpath(volumeTrash + "/files"));
    }
    drive.failOn(GetParam().calls);

    const TrashOutcome failed = moveItem();

    EXPECT_EQ(failed.trashed, QStringList {});
    ASSERT_EQ(failed.failures.size(), 1);
    EXPECT_EQ(failed.failures[0].url, item);
    EXPECT_FALSE(failed.failures[0].message.isEmpty());
    EXPECT_EQ(content(), "inside");
    EXPECT_TRUE(QDir(volumeTrash + "/info").isEmpty()) << "a record without its item";
    EXPECT_TRUE(QDir(volumeTrash + "/files").isEmpty());

    drive.heal();
    EXPECT_EQ(moveItem(), (TrashOutcome { { item }, {} }));
    EXPECT_EQ(test::putBackEverything(volumeTrash, QFile::encodeName(drive.path())), QStringList {});
    EXPECT_EQ(content(), "inside");
}

INSTANTIATE_TEST_SUITE_P(EachWrite, TrashDoorFailingDriveTest,
    ::testing::Values(FailingTrashCall { "the record cannot be made", { "create:.trashinfo" } },
        FailingTrashCall { "the record cannot be written", { "write:.trashinfo" } },
        FailingTrashCall { "the record cannot be closed", { "flush:.trashinfo" } },
        FailingTrashCall { "the record cannot be synced", { "fsync" } },
        FailingTrashCall { "the item cannot be renamed", { "rename" } },
        FailingTrashCall { "the Trash cannot be made", { "mkdir" }, false }),
    [](const auto& info) { return test::caseName(info.param.name); });

} // namespace
