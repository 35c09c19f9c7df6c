// A batch to the Trash cut short (killed, or its disk full between runs) leaves no record without its item
// for long: at most its last run's, which the next start removes, never a record of a batch that still runs
// nor one another program wrote.

#include "trash/TrashService.h"

#include "trash/RecordsInProgress.h"

#include "support/FullDisk.h"
#include "support/RefusedFacility.h"
#include "support/TestNames.h"
#include "support/TrashHelper.h"
#include "support/TrashHomeTest.h"
#include "support/TrashInfoReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

using namespace vellumtide;

namespace {

constexpr int itemCount = 40;
constexpr int runLength = 16;

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The records of `trash` whose items are not in it, by name.
QStringList recordsWithoutItems(const QString& trash)
{
    QStringList found;
    for (const QString& info : entriesOf(trash + "/info"))
        if (!QFileInfo::exists(trash + "/files/" + info.chopped(10))) found.append(info.chopped(10));
    return found;
}

// The items in `trash` without their records.
QStringList itemsWithoutRecords(const QString& trash)
{
    QStringList found;
    for (const QString& item : entriesOf(trash + "/files"))
        if (!QFileInfo::exists(trash + "/info/" + item + ".trashinfo")) found.append(item);
    return found;
}

// A project of many small chunks, each an item of the batch.
class TrashBatchCutShortTest : public test::TrashHomeTest {
protected:
    TrashBatchCutShortTest()
        : TrashHomeTest("work")
    {
    }

    void SetUp() override
    {
        TrashHomeTest::SetUp();
        home.writeFile("work/app/package.json", "{}\n");
        for (int chunk = 0; chunk < itemCount; ++chunk)
            items.append(QFileInfo(home.writeFile(QStringLiteral("work/app/chunks/%1/part.js").arg(chunk),
                                       QByteArrayLiteral("part ") + QByteArray::number(chunk)))
                             .path());
    }

    QStringList items;
};

struct KillCase {
    const char* name;
    int killedBefore; // the move, counted from 1, right before which the batch is killed; -N: right after it
};

class TrashBatchKilledTest : public TrashBatchCutShortTest,
                             public ::testing::WithParamInterface<KillCase> { };

TEST_P(TrashBatchKilledTest, LeavesOnlyItsLastRunsRecordsWhichTheNextStartRemoves)
{
    // Another program's record whose item is on its way (a file manager between its record and its move).
    ASSERT_TRUE(QDir().mkpath(homeTrash() + "/files"));
    const QString othersRecord = home.writeFile(".local/share/Trash/info/notes.txt.trashinfo",
        "[Trash Info]\nPath=/home/someone/notes.txt\nDeletionDate=2026-12-17T10:00:00\n");
    const int killedAt = GetParam().killedBefore;
    const int moved = killedAt > 0 ? killedAt - 1 : -killedAt;

    QProcess helper;
    helper.start(test::trashHelper(),
        QStringList { QString::number(GetParam().killedBefore), QString::number(runLength), root } + items);
    ASSERT_TRUE(helper.waitForFinished(120'000));
    ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit) << helper.readAllStandardError().toStdString();

    EXPECT_EQ(entriesOf(homeTrash() + "/files").size(), moved);
    const QStringList phantoms = recordsWithoutItems(homeTrash());
    if (killedAt > 0) {
        EXPECT_GT(phantoms.size(), 1) << "the kill left the records of its run";
    }
    EXPECT_LE(phantoms.size(), runLength + 1) << "and no more: one run's, and the other program's";

    EXPECT_EQ(TrashService::removeRecordsWithoutItems(), phantoms.size() - 1);

    EXPECT_EQ(recordsWithoutItems(homeTrash()), QStringList { "notes.txt" });
    EXPECT_TRUE(QFile::remove(othersRecord));
    EXPECT_EQ(itemsWithoutRecords(homeTrash()), QStringList {});
    const std::vector<test::TrashEntry> entries = test::readTrash(homeTrash());
    EXPECT_EQ(entries.size(), size_t(moved));
    for (const test::TrashEntry& entry : entries)
        EXPECT_TRUE(entry.valid) << entry.name.toStdString();
    if (const QString trashList = QStandardPaths::findExecutable("trash-list"); !trashList.isEmpty()) {
        QProcess listing;
        listing.start(trashList, {});
        ASSERT_TRUE(listing.waitForFinished(60'000));
        const QByteArray listed = listing.readAllStandardOutput().trimmed();
        EXPECT_EQ(listed.isEmpty() ? 0 : listed.count('\n') + 1, moved) << listed.toStdString();
    }
    // The way back: what moved comes back byte for byte, what did not is where it was.
    EXPECT_EQ(test::putBackEverything(homeTrash()), QStringList {});
    for (int chunk = 0; chunk < itemCount; ++chunk) {
        QFile part(items[chunk] + "/part.js");
        ASSERT_TRUE(part.open(QIODevice::ReadOnly)) << chunk;
        EXPECT_EQ(part.readAll(), QByteArrayLiteral("part ") + QByteArray::number(chunk));
    }
    EXPECT_TRUE(entriesOf(RecordsInProgress::standardFolder()).isEmpty());
}

const KillCase killCases[] = {
    { "between the first run's records and its moves", 1 },
    { "in the middle of a run", 6 },
    { "between a later run's records and its moves", runLength + 1 },
    { "right after a run's last move", -runLength },
    { "right after the batch's last move", -itemCount },
};

INSTANTIATE_TEST_SUITE_P(Kills, TrashBatchKilledTest, ::testing::ValuesIn(killCases),
    [](const ::testing::TestParamInfo<KillCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// A second window starting while this one's batch runs removes none of its records.
TEST_F(TrashBatchCutShortTest, AStartWhileABatchRunsLeavesItsRecords)
{
    TrashService::Steps steps;
    steps.itemsPerReading = runLength;
    std::optional<int> removed;
    steps.beforeMove = [&removed](const QString&) {
        if (!removed) removed = TrashService::removeRecordsWithoutItems();
    };
    QList<TrashService::Item> batch;
    for (const QString& item : items)
        batch.append(TrashService::itemAt(item, TrashService::Claim::project));

    const TrashOutcome outcome = TrashService::trash(batch, root, {}, steps);

    EXPECT_EQ(outcome.trashed.size(), itemCount);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(recordsWithoutItems(homeTrash()), QStringList {});
    EXPECT_EQ(itemsWithoutRecords(homeTrash()), QStringList {});
    EXPECT_EQ(test::readTrash(homeTrash()).size(), size_t(itemCount));
}

// A disk that fills once a run has moved: the next run's records can't be written, so its items stay, and
// no record is left without its item.
TEST_F(TrashBatchCutShortTest, ADiskFullBeforeARunsRecordsKeepsThatRunsItems)
{
    test::FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    const QString project = disk.filePath("app");
    ASSERT_TRUE(QDir().mkpath(project));
    QFile marker(project + "/package.json");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly) && marker.write("{}\n") == 3);
    marker.close();
    QList<TrashService::Item> batch;
    for (int chunk = 0; chunk < 4; ++chunk) {
        const QString item = project + QStringLiteral("/chunk%1").arg(chunk);
        ASSERT_TRUE(QDir().mkpath(item));
        batch.append(TrashService::itemAt(item, TrashService::Claim::project));
    }
    const QString volumeTrash = disk.filePath(QString(".Trash-%1").arg(::getuid()));
    TrashService::Steps steps;
    steps.itemsPerReading = 2;
    int moves = 0;
    steps.rename = [&](int from, const char* name, int to, const char* newName) {
        const int moved = TrashService::renameIntoTrash(from, name, to, newName);
        if (++moves == 2) {
            EXPECT_TRUE(disk.fill());
        }
        return moved;
    };

    const TrashOutcome outcome = TrashService::trash(batch, project, {}, steps);

    EXPECT_EQ(outcome.trashed, QStringList({ batch[0].url, batch[1].url }));
    EXPECT_EQ(outcome.failures,
        (QList<TrashFailure> { { batch[2].url, "The Trash is not available" },
            { batch[3].url, "The Trash is not available" } }));
    EXPECT_EQ(recordsWithoutItems(volumeTrash), QStringList {});
    EXPECT_EQ(itemsWithoutRecords(volumeTrash), QStringList {});
    EXPECT_TRUE(QDir(batch[3].url).exists());
}

} // namespace
