// The journal's last run is the one "Undo Last Run" offers: it must be the latest by date, also once the
// runs of the support folder's old place were merged in after those made here meanwhile.

#include "organize/OrganizeJournal.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

// The name becomes the last part of both paths, so projectsOf can read it back from the source.
// The dates passed in end in Z and are therefore read as UTC, whatever zone the test runs in.
OrganizeRun runOn(const char* date, const char* project)
{
    MoveRecord move;
    move.source = QStringLiteral("/home/me/old/") + QString::fromUtf8(project);
    move.destination = QStringLiteral("/home/me/Code/") + QString::fromUtf8(project);
    move.movedFolder = true;
    return { QUuid::createUuid(), QDateTime::fromString(QString::fromUtf8(date), Qt::ISODate), { move }, {},
        std::nullopt };
}

// Reads only the first move of each run, so every run passed in needs at least one.
QStringList projectsOf(const QList<OrganizeRun>& runs)
{
    QStringList projects;
    for (const OrganizeRun& run : runs)
        projects.append(QDir(run.moves.first().source).dirName());
    return projects;
}

class OrganizeJournalOrderTest : public testing::Test {
protected:
    QTemporaryDir dir;
    OrganizeJournal here { dir.filePath(QStringLiteral("here/organize-journal.json")) };
    OrganizeJournal oldPlace { dir.filePath(QStringLiteral("old/organize-journal.json")) };
};

} // namespace

TEST_F(OrganizeJournalOrderTest, RunsMergedFromTheOldPlaceComeBeforeTheNewerOnesMadeHere)
{
    // The journal here already holds the April run when the March runs arrive, so appending them
    // in merge order would leave "second" last instead of "just-moved".
    oldPlace.save({ runOn("2026-03-01T10:00:00Z", "three-hundred"), runOn("2026-03-02T10:00:00Z", "second") });
    here.save({ runOn("2026-04-01T10:00:00Z", "just-moved") });

    EXPECT_EQ(here.merge(oldPlace.url, RecordMerge::Mode::add), RecordMerge::Outcome::whole);

    EXPECT_EQ(projectsOf(here.load().runs), QStringList({ "three-hundred", "second", "just-moved" }));
    // Reading back after the add reports whole too, as the old place's runs are here by then.
    EXPECT_EQ(here.merge(oldPlace.url, RecordMerge::Mode::readBack), RecordMerge::Outcome::whole);
}

TEST_F(OrganizeJournalOrderTest, AFileThatHoldsItsRunsOutOfOrderIsReadByDateAndKeepsSameDatesInFileOrder)
{
    // The two January runs share one timestamp, so only a sort that keeps equal dates in file
    // order gives "first a" before "first b".
    here.save({ runOn("2026-04-01T10:00:00Z", "latest"), runOn("2026-01-01T10:00:00Z", "first a"),
        runOn("2026-01-01T10:00:00Z", "first b"), runOn("2026-02-01T10:00:00Z", "middle") });

    EXPECT_EQ(projectsOf(here.load().runs), QStringList({ "first a", "first b", "middle", "latest" }));
    here.put(runOn("2026-05-01T10:00:00Z", "newest"));
    EXPECT_EQ(projectsOf(here.load().runs).constLast(), "newest");
}
