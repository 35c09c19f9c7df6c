/*
 * Archives a small project while the event callback deletes the unfinished copy, then checks both
 * ends of the failure text and that the project's snapshot has not changed.
 */
#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/CopiesInProgress.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/TempHome.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <gtest/gtest.h>

#include <filesystem>

using namespace vellumtide;
using namespace vellumtide::test;

// The copy's folder vanishes mid-copy (something else removed it): the failure names the copy, never
// the source, whose files are all there.
TEST(FolderCopyTest, AFileGoneFromTheCopyIsBlamedOnTheCopy)
{
    TempHome home;
    const QString project = home.makeDir("projects/demo");
    QDir(project).mkpath("src");
    makeFile(project + "/src/blob1", 9 * 1024 * 1024);
    makeFile(project + "/src/blob2", 9 * 1024 * 1024);
    const auto before = snapshotTree(project);
    EventLog log;
    const ArchiveEventSink sink = log.sink();
    bool removed = false;

    // The log gets each event before anything is removed. Only the first Progress event deletes
    // the copy: std::exchange returns false once and true from then on, and other events return
    // before reaching it, so they don't use up the flag.
    ArchiveService::transfer(project, home.filePath("volume"), true, [&](const ArchiveEvent& event) {
        sink(event);
        if (!std::holds_alternative<ArchiveEvents::Progress>(event) || std::exchange(removed, true)) return;
        for (const CopiesInProgress::Copy& copy : CopiesInProgress().copies())
            std::filesystem::remove_all(QFile::encodeName(copy.path).toStdString());
    })->wait();

    // The prefix stops before the digit because either blob1 or blob2 may be the file being
    // written when the folder goes.
    EXPECT_TRUE(log.failure().startsWith("Cannot write src/blob")) << log.failure().toStdString();
    EXPECT_TRUE(log.failure().endsWith(" in the copy: No such file or directory. Original left untouched."))
        << log.failure().toStdString();
    EXPECT_EQ(snapshotTree(project), before);
}
