// A stopped FUSE drive (a dead sshfs, a hung share) mounted in a project Organize offers and moves: the
// candidates' look for the environments a move breaks, the in-use check, the move and its undo end within a
// bound, and the drive's folder goes and comes back with its project.
#include "organize/OrganizeCandidates.h"
#include "organize/ProcessLister.h"
#include "organize/ProjectMover.h"
#include "organize/ProjectMoverError.h"

#include "scan/HomeMap.h"

#include "support/AgentRecords.h"
#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <optional>

using namespace vellumtide;
using namespace vellumtide::test;

TEST(StoppedDriveMoveTest, TheCheckTheMoveAndItsUndoDoNotWait)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString source = QFileInfo(home.writeFile(QStringLiteral("work/app/package.json"), "{}")).path();
    const QString projects = home.makeDir(QStringLiteral("Code"));
    home.writeFile(QStringLiteral("work/app/.venv/pyvenv.cfg"), "home = /usr/bin\n");
    // Mounted two folders down, as the look for the environments a move breaks goes.
    StoppedFuseDrive inside(source);
    if (!inside.stopAfterWriting(QStringLiteral("photos/a.jpg"), "jpg"))
        MOSSGATE_SKIP_WHEN_REFUSED(inside.skipReason().toStdString());
    const AgentRelinker relinker { AgentLocations(home.path()), noAgentRunning() };
    const QString destination = projects + QStringLiteral("/app");

    QList<OrganizeCandidate> candidates;
    EXPECT_TRUE(inside.finishesWhileStopped(20, [&] {
        OrganizeCandidates::Sources sources;
        sources.found = { source };
        candidates = OrganizeCandidates::gather(
            sources, {}, HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), { projects }));
    })) << "the candidates";
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates[0].environments, QStringList { source + QStringLiteral("/.venv") });

    std::optional<ProcessLister::WorkingProcesses> processes;
    EXPECT_TRUE(inside.finishesWhileStopped(20, [&] { processes = ProcessLister::workingProcesses(); }))
        << "the in-use check";
    ASSERT_TRUE(processes);
    EXPECT_EQ(ProcessLister::busyText(source, *processes), std::nullopt);

    std::optional<MoveRecord> record;
    QString refusal;
    EXPECT_TRUE(inside.finishesWhileStopped(20, [&] {
        try {
            record = ProjectMover::move(source, destination, relinker, *processes, projects);
        } catch (const ProjectMoverError& error) {
            refusal = error.message();
        }
    })) << "the move";
    ASSERT_TRUE(record) << qPrintable(refusal);
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/package.json")));
    EXPECT_FALSE(QFileInfo::exists(source));

    EXPECT_TRUE(inside.finishesWhileStopped(20, [&] {
        try {
            ProjectMover::undo(*record, relinker, *processes);
        } catch (const ProjectMoverError& error) {
            refusal = error.message();
        }
    })) << "the undo";
    EXPECT_TRUE(QFileInfo::exists(source + QStringLiteral("/package.json"))) << qPrintable(refusal);
    EXPECT_FALSE(QFileInfo::exists(destination));
}
