/*
 * Runs a real archive from a scan session into a folder, with the session's record step wired to
 * an archive list, and checks what is left behind when it works and when a disk is full. The
 * project and its copy live in a temporary home, while the list's catalog sits on a small separate
 * disk, so filling that disk breaks saving the list without hindering the copy. Each test reads
 * the outcome from a toast or an error text, then compares folder trees with a snapshot taken
 * before the archive.
 */
#include "archive/ArchivesModel.h"
#include "cleanup/ScanSession.h"
#include "services/ToastCenter.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/TreeSnapshot.h"

#include "archive/ArchiveCatalog.h"
#include "archive/CopiesInProgress.h"
#include "scan/Project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// A real archive into a folder, handed from the session to the archive list as the application wires
// it; the list is kept on a small disk of its own, which a test can fill.
class ArchiveRecordingTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
        home.writeFile("Code/app/package.json", "{ \"name\": \"app\" }\n");
        home.writeFile("Code/app/src/main.js", QByteArray(64 * 1024, 'x'));
        original = home.filePath("Code/app");
        // Taken before anything runs, so the same snapshot can later be held against both the
        // original and the copy.
        before = snapshotTree(original);
        ArchivesModel::Options options = ArchivesModel::Options::standard(home.path());
        options.catalogPath = disk.filePath("archive-catalog.json");
        archives = std::make_unique<ArchivesModel>(&toasts, std::move(options));
        // The session must have this step before archive() is called, since it is the link through
        // which the list hears of the copy.
        session.setRecordArchive(
            [this](const Project& project, const ArchiveLocation& location, const KeptBeside& kept) {
                // Sampled at the moment of recording, because by the time a test can look, the
                // original may already be in the Trash.
                originalWhenRecorded = QFileInfo::exists(original);
                return archives->recordArchived(project, location, kept);
            });
    }

    // Archives the project into "Archive" of the home and waits until the outcome is shown.
    void archive()
    {
        session.archiveToFolder(
            { QUuid::createUuid(), "app", original, { "package.json" }, std::nullopt, std::nullopt },
            home.filePath("Archive"));
        ASSERT_TRUE(session.archiveProgress());
        // Either outcome ends the wait, so a failed archive reaches the test's own checks at once
        // instead of using up the 60 seconds.
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return toasts.current() || session.archiveErrorMessage(); }, 60000));
    }

    TempHome home;
    FullDisk disk;
    ToastCenter toasts;
    ScanSession session { toasts };
    std::unique_ptr<ArchivesModel> archives;
    QString original;
    QMap<QByteArray, QString> before;
    // Stays empty when the record step never ran, so comparing it with true fails for that case as
    // well as for an original already gone.
    std::optional<bool> originalWhenRecorded;
};

} // namespace

TEST_F(ArchiveRecordingTest, TheArchiveIsListedBeforeItsOriginalGoesToTheTrash)
{
    archive();

    ASSERT_TRUE(toasts.current()) << session.archiveErrorMessage().value_or("").toStdString();
    EXPECT_EQ(toasts.current()->message,
        "Archived app to " + home.filePath("Archive/app") + ". The original is in the Trash.");
    EXPECT_EQ(originalWhenRecorded, true);
    EXPECT_FALSE(QFileInfo::exists(original));
    ASSERT_EQ(archives->records().size(), 1);
    EXPECT_EQ(archives->records().constFirst().location,
        ArchiveLocation(ArchiveLocations::Folder { home.filePath("Archive/app") }));
    // A new catalog object reads the file again, which shows that the record reached the disk and
    // not just the model's memory.
    EXPECT_EQ(ArchiveCatalog { disk.filePath("archive-catalog.json") }.load().records, archives->records());
}

TEST_F(ArchiveRecordingTest, AListThatCannotBeSavedKeepsTheOriginalAndNamesTheCopy)
{
    // Filled after SetUp has built the list and before the archive starts, so the first write to
    // meet the full disk is the record's.
    ASSERT_TRUE(disk.fill());

    archive();

    EXPECT_EQ(session.archiveErrorMessage(),
        "Archiving app failed: Not enough space to save the archive list. The copy is verified and is at "
            + home.filePath("Archive/app")
            + ", but not in the archive list; archiving the project again there removes it first, as the "
              "next "
              "start does. Original left untouched.");
    EXPECT_EQ(toasts.current(), std::nullopt);
    EXPECT_EQ(snapshotTree(original), before);
    EXPECT_EQ(snapshotTree(home.filePath("Archive/app")), before);
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/Trash/files/app"));
    EXPECT_TRUE(archives->records().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(disk.filePath("archive-catalog.json")));
}

// A restore into a disk with no room left: the window says why, nothing of the copy stays on the disk, and
// the project is still archived, its copy untouched.
TEST_F(ArchiveRecordingTest, ARestoreIntoAFullDiskSaysWhyAndLeavesNothingThere)
{
    archive();
    ASSERT_TRUE(toasts.current()) << session.archiveErrorMessage().value_or("").toStdString();
    ASSERT_EQ(archives->records().size(), 1);
    ASSERT_TRUE(disk.fill());
    // Listed after the fill, so whatever fills the disk is part of the baseline and only leftovers
    // of the restore would differ.
    const QStringList onTheDisk
        = QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    archives->restore(archives->records().constFirst(), disk.path());
    ASSERT_TRUE(QTest::qWaitFor([this] { return archives->restoreFailure().has_value(); }, 60000));

    EXPECT_TRUE(archives->restoreFailure()->startsWith("Restoring app failed: "))
        << archives->restoreFailure()->toStdString();
    EXPECT_TRUE(archives->restoreFailure()->contains("No space left on device"))
        << archives->restoreFailure()->toStdString();
    EXPECT_FALSE(archives->restoreProgress());
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), onTheDisk);
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    EXPECT_EQ(snapshotTree(home.filePath("Archive/app")), before);
    ASSERT_EQ(ArchiveCatalog { disk.filePath("archive-catalog.json") }.load().records.size(), 1);
    // An empty restoredAt in the saved file means the failed restore did not mark the record.
    EXPECT_FALSE(ArchiveCatalog { disk.filePath("archive-catalog.json") }.load().records.first().restoredAt);
}
