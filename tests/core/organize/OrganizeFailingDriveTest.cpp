// Organize's moves and their undo on a drive in the home that fails one call with EIO, as a dying disk does.
#include "core/organize/OrganizeRunHome.h"

#include "support/EveryKindTree.h"
#include "support/FailingDrive.h"
#include "support/RefusedFacility.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

struct FailingOrganizeCall {
    const char* name;
    QStringList calls; // as FailingDrive::failOn takes them
};

// ~/Code and the project "w/every kind" on a drive mounted in the home.
class OrganizeOnAFailingDrive : public test::OrganizeRunHome {
protected:
    void SetUp() override
    {
        OrganizeRunHome::SetUp();
        if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
        code = drive.path() + "/Code";
        ASSERT_TRUE(QDir().mkpath(code));
        source = drive.path() + "/w/every kind";
        test::makeEveryKindTree(source, true);
        before = test::snapshotTree(source);
    }

    QList<OrganizeRun> journaled() const { return setup.journal.load().runs; }

    test::FailingDrive drive { home.path() };
    QString source;
    QMap<QByteArray, QString> before;
};

class OrganizeFailingDriveTest : public OrganizeOnAFailingDrive,
                                 public testing::WithParamInterface<FailingOrganizeCall> { };
class OrganizeUndoFailingDriveTest : public OrganizeOnAFailingDrive { };

// The move fails: the project stays whole where it was, its line names it, the journal keeps no record of a
// move and no folder made for it; once the drive heals it moves, and its undo gives it back.
TEST_P(OrganizeFailingDriveTest, TheProjectStaysNamedUntilTheDriveHealsThenMovesAndComesBack)
{
    const QString destination = code + "/other/every kind";
    drive.failOn(GetParam().calls);

    const auto failed = OrganizeExecutor::execute({ ready(source) }, relinker, setup);

    ASSERT_EQ(failed.failures.size(), 1);
    EXPECT_EQ(failed.failures[0].source, source);
    EXPECT_FALSE(failed.failures[0].message.isEmpty());
    EXPECT_TRUE(failed.run.moves.isEmpty());
    EXPECT_EQ(test::snapshotTree(source), before);
    EXPECT_FALSE(QFileInfo::exists(code + "/other"));
    EXPECT_TRUE(journaled().isEmpty());

    drive.heal();
    const auto moved = OrganizeExecutor::execute({ ready(source) }, relinker, setup);
    ASSERT_EQ(moved.failures, QList<OrganizeExecutor::Failure> {});
    EXPECT_EQ(test::snapshotTree(destination), before);
    const auto undone = OrganizeExecutor::undo(moved.run, relinker, setup);
    EXPECT_EQ(undone.failures, QList<OrganizeExecutor::Failure> {});
    EXPECT_EQ(test::snapshotTree(source), before);
    EXPECT_EQ(test::everyKindGitStatus(source), "");
}

// The undo's move back fails: the project stays whole where it was moved, the line names it, the record
// stays for the next undo, and once the drive heals that undo gives it back.
TEST_F(OrganizeUndoFailingDriveTest, AnUndoThatFailsKeepsTheRecordAndTheNextOneGivesTheProjectBack)
{
    const QString destination = code + "/other/every kind";
    const auto moved = OrganizeExecutor::execute({ ready(source) }, relinker, setup);
    ASSERT_EQ(moved.failures, QList<OrganizeExecutor::Failure> {});
    drive.failOn({ "rename:every kind" });

    const auto failed = OrganizeExecutor::undo(moved.run, relinker, setup);

    ASSERT_EQ(failed.failures.size() + failed.heldBack.size(), 1);
    EXPECT_EQ(failed.moved, 0);
    EXPECT_EQ(test::snapshotTree(destination), before);
    EXPECT_FALSE(QFileInfo::exists(source));
    ASSERT_EQ(journaled().size(), 1) << "the record stays for the next undo";

    drive.heal();
    const auto undone = OrganizeExecutor::undo(journaled().front(), relinker, setup);
    EXPECT_EQ(undone.failures, QList<OrganizeExecutor::Failure> {});
    EXPECT_EQ(undone.moved, 1);
    EXPECT_EQ(test::snapshotTree(source), before);
    EXPECT_TRUE(journaled().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EachWrite, OrganizeFailingDriveTest,
    testing::Values(FailingOrganizeCall { "the project cannot be renamed", { "rename:every kind" } },
        FailingOrganizeCall { "its group folder cannot be made", { "mkdir:other", "mkdir:w" } }),
    [](const auto& info) { return test::caseName(info.param.name); });

} // namespace
