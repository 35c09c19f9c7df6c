#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/CopiesInProgress.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/EveryKindTree.h"
#include "support/FailingDrive.h"
#include "support/RefusedFacility.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// One call of the drive that fails while an archive copies onto it, or a restore copies from a healthy
// copy onto it, and the words the run must say of it.
struct FailingCopyCall {
    const char* name;
    QStringList calls; // as FailingDrive::failOn takes them
    const char* said; // a part of the run's failure
};

class FailingDriveTransferTest : public testing::TestWithParam<FailingCopyCall> {
protected:
    void SetUp() override
    {
        if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
        ASSERT_TRUE(home.isValid());
        project = home.filePath("projects/every kind");
        makeEveryKindTree(project);
        before = snapshotTree(project);
    }

    // The run failed saying what the drive refused and that `untouched` (what it copied from) was left
    // untouched (`saidUntouched`), which it is, and nothing but what the run left for the user to look at
    // (a hidden copy) lies in `into`.
    void expectFailedInWords(const EventLog& failed, const QString& untouched, const QString& saidUntouched,
        const QString& into) const
    {
        EXPECT_TRUE(failed.inOrder());
        EXPECT_TRUE(failed.finished().isEmpty());
        EXPECT_TRUE(failed.failure().contains(GetParam().said)) << failed.failure().toStdString();
        EXPECT_TRUE(failed.failure().contains(saidUntouched)) << failed.failure().toStdString();
        EXPECT_EQ(snapshotTree(untouched), before);
        EXPECT_FALSE(QFileInfo::exists(into + "/every kind"));
        for (const QString& left :
            QDir(into).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            EXPECT_TRUE(left.startsWith('.')) << "left " << left.toStdString();
        EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    }

    FailingDrive drive;
    TempHome home;
    QString project;
    QMap<QByteArray, QString> before;
};

// The drive fails one call while the archive copies onto it: the original stays as it was, the failure
// says what could not be written, no copy takes the archive's name, and once the drive heals the same
// archive goes through and gives the tree back.
TEST_P(FailingDriveTransferTest, AnArchiveOntoItFailsInWordsKeepsTheOriginalAndGoesThroughOnceItHeals)
{
    const QString into = drive.path() + "/MossgateArchive";
    drive.failOn(GetParam().calls);
    EventLog failed;

    ArchiveService::transfer(project, into, true, failed.sink())->wait();

    expectFailedInWords(failed, project, "Original left untouched.", into);

    drive.heal();
    EventLog healed;
    ArchiveService::transfer(project, into, true, healed.sink())->wait();
    ASSERT_EQ(healed.finished(), into + "/every kind") << healed.failure().toStdString();
    EXPECT_EQ(snapshotTree(into + "/every kind"), before);
    EXPECT_EQ(snapshotTree(trashedPath(home.dataHome(), "every kind")), before);
}

// The same call fails while a restore copies a healthy archive onto the drive: the archive stays, nothing
// takes the project's name there, and once the drive heals the restore gives the tree back.
TEST_P(FailingDriveTransferTest, ARestoreOntoItFailsInWordsKeepsTheArchiveAndGoesThroughOnceItHeals)
{
    const QString archived = home.filePath("volume/MossgateArchive");
    std::optional<KeptBeside> recorded;
    ArchiveService::TransferSeams seams;
    seams.record = [&recorded](const KeptBeside& kept) { recorded = kept; };
    EventLog archive;
    ArchiveService::transfer(project, archived, true, archive.sink(), seams)->wait();
    ASSERT_EQ(archive.finished(), archived + "/every kind") << archive.failure().toStdString();
    const QString copy = archived + "/every kind";
    const QString into = drive.path() + "/restored";
    drive.failOn(GetParam().calls);
    EventLog failed;

    ArchiveService::transfer(copy, into, false, failed.sink(), {}, recorded)->wait();

    expectFailedInWords(failed, copy, "The archived copy is untouched.", into);

    drive.heal();
    EventLog healed;
    ArchiveService::transfer(copy, into, false, healed.sink(), {}, recorded)->wait();
    ASSERT_EQ(healed.finished(), into + "/every kind") << healed.failure().toStdString();
    EXPECT_EQ(snapshotTree(into + "/every kind"), before);
    EXPECT_EQ(snapshotTree(copy), before);
}

INSTANTIATE_TEST_SUITE_P(EachWrite, FailingDriveTransferTest,
    testing::Values(FailingCopyCall { "a file cannot be made", { "create:main.c" }, "src/main.c" },
        FailingCopyCall { "a file cannot be written", { "write:main.c" }, "src/main.c" },
        FailingCopyCall { "a file cannot be closed", { "flush:main.c" }, "src/main.c" },
        FailingCopyCall { "a folder cannot be made", { "mkdir:secrets" }, "secrets" },
        FailingCopyCall { "a link cannot be made", { "symlink:latest" }, "latest" },
        FailingCopyCall { "a second name cannot be made", { "link:src/hard" }, "src/hard-" },
        FailingCopyCall { "a mode cannot be set", { "chmod:run.sh" }, "run.sh" },
        FailingCopyCall { "the copy cannot take its name", { "rename:every kind" }, "Cannot name the copy" }),
    [](const auto& info) { return caseName(info.param.name); });

} // namespace
