// Journaled runs whose paths are as odd as a file system allows (very long, decoded from bytes that are
// not UTF-8, control characters) keep every run through a save and a load and through a merge with another
// place's journal.

#include "organize/OrganizeJournal.h"
#include "support/OddTexts.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

// Puts the odd text into every path of a run: source, destination, created folder and emptied
// folder. Each call makes a new id, so a test must keep the runs it saves in order to compare them
// later.
OrganizeRun runMoving(const QString& odd)
{
    MoveRecord move;
    move.source = QStringLiteral("/home/me/old/") + odd;
    move.destination = QStringLiteral("/home/me/Code/") + odd;
    move.createdFolders = { QStringLiteral("/home/me/Code/") + odd + QStringLiteral("-parent") };
    move.movedFolder = true;
    return { QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), { move },
        { QStringLiteral("/home/me/old/empty-") + odd }, std::nullopt };
}

class OddRunFieldsTest : public testing::TestWithParam<vellumtide::test::OddText> {
protected:
    // Declared before the journals, whose initialisers take their paths from it.
    QTemporaryDir dir;
    OrganizeJournal here { dir.filePath(QStringLiteral("here/organize-journal.json")) };
    OrganizeJournal there { dir.filePath(QStringLiteral("there/organize-journal.json")) };
};

TEST_P(OddRunFieldsTest, SurvivesASaveAndALoadUnchanged)
{
    // Plain runs stand on both sides, so a loss that spreads to the neighbours of the odd run
    // shows as well.
    const QList<OrganizeRun> runs { runMoving(QStringLiteral("before")), runMoving(GetParam().value),
        runMoving(QStringLiteral("after")) };
    here.save(runs);
    const OrganizeJournal::Loaded loaded = here.load();
    // Nothing set aside means that the file was accepted as it was read.
    EXPECT_EQ(loaded.setAside, std::nullopt);
    EXPECT_EQ(loaded.runs, runs);
}

TEST_P(OddRunFieldsTest, IsCarriedByAMergeAndFoundOnReadingBack)
{
    const QList<OrganizeRun> theirs { runMoving(GetParam().value), runMoving(QStringLiteral("theirs")) };
    there.save(theirs);
    here.save({ runMoving(QStringLiteral("ours")) });
    here.merge(there.url, RecordMerge::Mode::add);
    // The second pass finds in the journal what the first one added; an odd path that changed on
    // the way would not be recognised.
    EXPECT_EQ(here.merge(there.url, RecordMerge::Mode::readBack), RecordMerge::Outcome::whole);
    const QList<OrganizeRun> held = here.load().runs;
    ASSERT_EQ(held.size(), 3);
    // The journal's own run stays first and the others follow in their order.
    EXPECT_EQ(held.mid(1), theirs);
}

INSTANTIATE_TEST_SUITE_P(EveryOddField, OddRunFieldsTest, testing::ValuesIn(vellumtide::test::oddTexts()),
    [](const testing::TestParamInfo<vellumtide::test::OddText>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

} // namespace
