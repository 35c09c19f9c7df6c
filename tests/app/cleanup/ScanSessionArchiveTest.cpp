#include "app/cleanup/ScanSessionFakes.h"
#include "support/TestNames.h"
#include "support/WidgetTesting.h"

#include "base/PlatformWords.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
using namespace std::chrono_literals;
namespace Events = vellumtide::ScanEvents;
namespace Archive = vellumtide::ArchiveEvents;

namespace {
const QString kArchiveScanRoot = QStringLiteral("/code");

SavedDestination share(const QString& smbURL, SavedDestination::Kind kind = SavedDestination::Kind::smb)
{
    return { QUuid::createUuid(), kind, "NAS", smbURL, "bob", "nas.local", "/srv" };
}
} // namespace

class ScanSessionArchiveTest : public ScanSessionTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(volume.isValid());
        mounter->folder = volume.path();
        scan(kArchiveScanRoot,
            { Events::ProjectDiscovered { app }, Events::ProjectDiscovered { inside },
                Events::ProjectDiscovered { sibling }, Events::ItemsClassified { inside.id, { insideItem } },
                Events::SizeUpdated { insideItem.id, 10 },
                Events::GitStatusUpdated { inside.id, detailsWith(GitStatus::fullySynced()) } });
    }

    QTemporaryDir volume;
    const Project app = makeProject(kArchiveScanRoot + "/app");
    // Nested by folder only: its parent id names nobody.
    const Project inside = makeProject(kArchiveScanRoot + "/app/tools/gen", QUuid::createUuid());
    const Project sibling = makeProject(kArchiveScanRoot + "/app-old");
    const CleanableItem insideItem = makeItem(inside, "node_modules");
    const ArchiveLocation location = ArchiveLocations::Folder { "/Volumes/Drive/MossgateArchive/app" };
};

TEST_F(ScanSessionArchiveTest, AFinishedRunForgetsTheProjectAndReportsAfterAPause)
{
    session.setSelection(SidebarSelection::project(inside.id));
    std::optional<qsizetype> projectsWhenRecorded;
    std::optional<ArchiveLocation> recorded;
    session.setOnArchived([&](const Project& project, const ArchiveLocation& where) {
        EXPECT_EQ(project, app);
        recorded = where;
        projectsWhenRecorded = session.projects().size();
    });

    session.trackArchive(app, archives.stream(app.url, "/Volumes/Drive/MossgateArchive"), location);
    ASSERT_EQ(archives.starts.size(), 1u);
    EXPECT_EQ(session.archiveProgress(), (ArchiveProgress { app.id, "app", 0, 0, {}, false }));

    archives.send({ Archive::Progress { 10, 100, "src/main.c" } });
    ASSERT_TRUE(settle([&] { return session.archiveProgress()->copiedBytes == 10; }));
    EXPECT_EQ(session.archiveProgress(), (ArchiveProgress { app.id, "app", 10, 100, "src/main.c", false }));

    archives.send({ Archive::Verifying {}, Archive::Finished { "Drive" } });
    ASSERT_TRUE(settle([&] { return !session.archiveProgress(); }));
    EXPECT_EQ(recorded, location);
    EXPECT_EQ(projectsWhenRecorded, 3) << "recorded before the project leaves the results";
    EXPECT_EQ(session.projects(), QList<Project> { sibling })
        << "removal follows the folder, not the parent id";
    EXPECT_FALSE(session.selectedItemIDs().contains(insideItem.id));
    EXPECT_FALSE(session.sizeByItem().contains(insideItem.id));
    EXPECT_FALSE(session.gitDetailsByProject().contains(inside.id));
    EXPECT_EQ(session.selection(), SidebarSelection::project(sibling.id));
    EXPECT_EQ(toasts.current(), std::nullopt) << "the sheet closes first";

    EXPECT_EQ(pauses.runAll(), 1);
    EXPECT_EQ(pauses.elapsed, 350ms);
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Archived app to Drive. The original is in the Trash.");
    EXPECT_EQ(toasts.current()->style, ToastCenter::Toast::Style::info);
    EXPECT_EQ(session.archiveErrorMessage(), std::nullopt);
}

TEST_F(ScanSessionArchiveTest, AFailedRunKeepsTheProjectAndShowsTheServiceMessage)
{
    session.setSelection(SidebarSelection(SidebarSelection::Kind::apps));
    session.trackArchive(app, archives.stream(app.url, "/x"), location);
    archives.send({ Archive::Failed { "disk full" } });
    ASSERT_TRUE(settle([&] { return !session.archiveProgress(); }));
    pauses.runAll();
    EXPECT_EQ(session.archiveErrorMessage(), "Archiving app failed: disk full");
    EXPECT_EQ(session.projects().size(), 3);
    EXPECT_EQ(toasts.current(), std::nullopt);
    EXPECT_EQ(session.selection(), SidebarSelection(SidebarSelection::Kind::apps));
}

TEST_F(ScanSessionArchiveTest, ASecondRunIsDroppedUnstarted)
{
    session.trackArchive(app, archives.stream(app.url, "/x"), location);
    session.trackArchive(sibling, archives.stream(sibling.url, "/x"), location);
    session.archive(sibling, share("not a url"));
    EXPECT_EQ(archives.starts.size(), 1u);
    EXPECT_EQ(session.archiveProgress()->projectID, app.id);
    EXPECT_EQ(session.archiveErrorMessage(), std::nullopt) << "not even the invalid address is reported";
}

TEST_F(ScanSessionArchiveTest, CancellingARunStopsTheCopyAndIgnoresWhatFollows)
{
    session.trackArchive(app, archives.stream(app.url, "/x"), location);
    archives.send({ Archive::Progress { 1, 2, "a" } });
    ASSERT_TRUE(settle([&] { return session.archiveProgress()->copiedBytes == 1; }));

    session.cancelArchive();
    EXPECT_TRUE(archives.starts.back().run->cancelled);
    EXPECT_EQ(session.archiveProgress(), std::nullopt);
    archives.send({ Archive::Finished { "Drive" } });
    QCoreApplication::processEvents();
    pauses.runAll();
    EXPECT_EQ(session.projects().size(), 3);
    EXPECT_EQ(toasts.current(), std::nullopt);
}

// The run had passed the moment a cancel could change anything: its copy bears its name and the
// original is going to the Trash, so the page still learns the outcome and drops the project.
TEST_F(ScanSessionArchiveTest, ACancelAfterTheCopyIsInPlaceStillShowsTheOutcome)
{
    session.trackArchive(app, archives.stream(app.url, "/x"), location);
    archives.starts.back().run->committed = true;

    session.cancelArchive();
    EXPECT_FALSE(archives.starts.back().run->cancelled);
    EXPECT_NE(session.archiveProgress(), std::nullopt) << "the sheet stays until the outcome";
    archives.send({ Archive::Finished { "Drive" } });
    ASSERT_TRUE(settle([&] { return !session.archiveProgress(); }));
    pauses.runAll();

    EXPECT_EQ(session.projects(), QList<Project> { sibling });
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Archived app to Drive. The original is in the Trash.");
}

// What the drive did not keep changes what the user should do with the copy: it is a notice that stays,
// whole, until read, beside the short toast that goes.
TEST_F(ScanSessionArchiveTest, AnArchiveToADriveWithoutPermissionsSaysSoInANoticeThatStays)
{
    session.trackArchive(app, archives.stream(app.url, "/x"), location);
    Archive::Finished finished { "Stick", false };
    finished.hardLinksSplit = true;
    finished.contentUnproved = true;
    archives.send({ finished });
    ASSERT_TRUE(settle([&] { return !session.archiveProgress(); }));
    pauses.runAll();

    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Archived app to Stick. The original is in the Trash.");
    EXPECT_EQ(toasts.notices(),
        QStringList { "app, archived to Stick: Permissions were not kept on this drive. This drive cannot hold "
                      "hard links, so each name of a file that had several got a copy of its own. The archive "
                      "was made before archives kept a record of what they held, so its content could not be "
                      "proved to be what was archived." });
    toasts.dismiss(toasts.current()->id);
    EXPECT_EQ(toasts.notices().size(), 1) << "the toast's going takes no notice with it";
}

struct InvalidShareCase {
    const char* name;
    const char* smbURL;
    SavedDestination::Kind kind;
    const char* message;
};

class ScanSessionInvalidShareTest : public ScanSessionArchiveTest,
                                    public testing::WithParamInterface<InvalidShareCase> { };

TEST_P(ScanSessionInvalidShareTest, IsRefusedWithoutShowingAPassword)
{
    session.archive(app, share(GetParam().smbURL, GetParam().kind));
    EXPECT_EQ(session.archiveErrorMessage(), GetParam().message);
    EXPECT_EQ(session.archiveProgress(), std::nullopt);
    EXPECT_TRUE(mounter->requested.isEmpty());
    EXPECT_TRUE(archives.starts.empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, ScanSessionInvalidShareTest,
    testing::Values(InvalidShareCase { "ssh_destination", "smb://nas.local/Backups",
                        SavedDestination::Kind::ssh, "Invalid SMB URL: smb://nas.local/Backups" },
        InvalidShareCase { "no_share", "smb://bob:hunter2@nas.local/", SavedDestination::Kind::smb,
            "Invalid SMB URL: smb://bob@nas.local/" },
        InvalidShareCase { "dot_dot_component", "smb://nas.local/a/..", SavedDestination::Kind::smb,
            "Invalid SMB URL: smb://nas.local/a/.." },
        InvalidShareCase { "encoded_slash_dot_dot", "smb://nas.local/a%2F..", SavedDestination::Kind::smb,
            "Invalid SMB URL: smb://nas.local/a%2F.." },
        InvalidShareCase { "http_scheme", "http://nas.local/Backups", SavedDestination::Kind::smb,
            "Invalid SMB URL: http://nas.local/Backups" },
        InvalidShareCase {
            "no_host", "smb:///Backups", SavedDestination::Kind::smb, "Invalid SMB URL: smb:///Backups" },
        InvalidShareCase { "space_in_host", "smb://bob:hunter2@nas local/Backups",
            SavedDestination::Kind::smb, "Invalid SMB URL: smb://bob@nas local/Backups" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST_F(ScanSessionArchiveTest, AMountedShareIsArchivedIntoAtOnce)
{
    mounter->mountAfterPolls = 0;
    session.archive(app, share("smb://nas.local/Backups"));
    EXPECT_TRUE(session.archiveProgress()) << "no second run while the share is looked into";
    ASSERT_TRUE(settle([&] { return archives.starts.size() == 1u; }));
    EXPECT_EQ(archives.starts.back().folder, app.url);
    EXPECT_EQ(archives.starts.back().destination, volume.path() + "/MossgateArchive");
    EXPECT_EQ(mounter->lastShareName, "Backups");
    EXPECT_TRUE(mounter->requested.isEmpty());
    EXPECT_EQ(session.archiveProgress()->currentPath, QString()) << "no connecting state";
}

TEST_F(ScanSessionArchiveTest, AShareThatMountsLaterIsArchivedIntoOnceFound)
{
    mounter->mountAfterPolls = 7; // one look before connecting, one at once after, then one per pause
    std::optional<ArchiveLocation> recorded;
    session.setOnArchived([&](const Project&, const ArchiveLocation& where) { recorded = where; });

    session.archive(app, share("smb://bob:hunter2@nas.local/Backups"));
    EXPECT_EQ(mounter->requested, QStringList { "smb://bob:hunter2@nas.local/Backups" });
    EXPECT_EQ(session.archiveProgress()->currentPath, "Connecting to smb://bob@nas.local/Backups…");
    EXPECT_TRUE(archives.starts.empty());

    pauses.runAll();
    EXPECT_EQ(pauses.elapsed, 3000ms);
    ASSERT_TRUE(settle([&] { return archives.starts.size() == 1u; }));
    EXPECT_EQ(session.archiveProgress()->currentPath, QString());
    archives.send({ Archive::Finished { "NAS" } });
    ASSERT_TRUE(settle([&] { return !session.archiveProgress(); }));
    EXPECT_EQ(recorded, ArchiveLocation(ArchiveLocations::Folder { volume.path() + "/MossgateArchive/app" }));
}

TEST_F(ScanSessionArchiveTest, AShareThatNeverMountsIsReportedAfterFortyPolls)
{
    session.archive(app, share("smb://nas.local/Backups"));
    pauses.runAll();
    EXPECT_EQ(pauses.elapsed, 20000ms);
    EXPECT_EQ(mounter->polls, 42);
    EXPECT_EQ(session.archiveProgress(), std::nullopt);
    EXPECT_TRUE(archives.starts.empty());
    EXPECT_EQ(session.archiveErrorMessage(),
        QString(
            "Could not mount smb://nas.local/Backups. Connect to it once in %1 (Ctrl+L) so the system saves "
            "the login.")
            .arg(vellumtide::PlatformWords::fileManager()));
}

TEST_F(ScanSessionArchiveTest, CancellingTheWaitArchivesAndTrashesNothing)
{
    mounter->mountAfterPolls = 3;
    session.archive(app, share("smb://nas.local/Backups"));
    session.trackArchive(sibling, archives.stream(sibling.url, "/x"), location);
    EXPECT_TRUE(archives.starts.empty()) << "a run waits for no share of another";

    session.cancelArchive();
    EXPECT_EQ(session.archiveProgress(), std::nullopt);
    pauses.runAll();
    EXPECT_TRUE(archives.starts.empty());
    EXPECT_EQ(session.archiveErrorMessage(), std::nullopt);
    EXPECT_EQ(session.projects().size(), 3);
}

TEST_F(ScanSessionArchiveTest, CancellingWhileTheShareIsLookedIntoStartsNothing)
{
    mounter->mountAfterPolls = 0;
    session.archive(app, share("smb://nas.local/Backups"));
    session.cancelArchive();
    EXPECT_EQ(session.archiveProgress(), std::nullopt);
    drainWork(); // the look into the share has ended and been handled
    EXPECT_TRUE(archives.starts.empty());
    EXPECT_EQ(session.archiveErrorMessage(), std::nullopt);
}

TEST_F(ScanSessionArchiveTest, AFolderArchiveIsRecordedUnderTheRealFolderItCopies)
{
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    ASSERT_TRUE(QDir(disk.path()).mkpath("real/app-2024"));
    ASSERT_TRUE(QFile::link(disk.filePath("real/app-2024"), disk.filePath("app")));
    const Project linked = makeProject(disk.filePath("app"));
    std::optional<Project> recordedProject;
    std::optional<ArchiveLocation> recorded;
    session.setOnArchived([&](const Project& project, const ArchiveLocation& where) {
        recordedProject = project;
        recorded = where;
    });

    session.archiveToFolder(linked, "/Volumes/Drive");
    ASSERT_EQ(archives.starts.size(), 1u);
    EXPECT_EQ(archives.starts.back().folder, linked.url);
    EXPECT_EQ(archives.starts.back().destination, "/Volumes/Drive");
    archives.send({ Archive::Finished { "/Volumes/Drive/app-2024" } });
    ASSERT_TRUE(settle([&] { return !session.archiveProgress(); }));
    EXPECT_EQ(recorded, ArchiveLocation(ArchiveLocations::Folder { "/Volumes/Drive/app-2024" }));
    ASSERT_TRUE(recordedProject);
    EXPECT_EQ(recordedProject->id, linked.id);
    EXPECT_EQ(recordedProject->name, "app-2024");
    EXPECT_EQ(recordedProject->url, QDir(disk.path()).canonicalPath() + "/real/app-2024");
    pauses.runAll();
    EXPECT_EQ(
        toasts.current()->message, "Archived app to /Volumes/Drive/app-2024. The original is in the Trash.");
}

TEST_F(ScanSessionArchiveTest, AServerArchiveTakesTheSavedFieldsAsTyped)
{
    std::optional<ArchiveLocation> recorded;
    session.setOnArchived([&](const Project&, const ArchiveLocation& where) { recorded = where; });
    session.archiveToServer(app, share({}, SavedDestination::Kind::ssh));
    session.archiveToFolder(sibling, "/x");
    ASSERT_EQ(archives.starts.size(), 1u) << "one archive at a time";
    EXPECT_EQ(archives.starts.back().folder, app.url);
    EXPECT_EQ(archives.starts.back().destination, "bob@nas.local:/srv");
    archives.send({ Archive::Finished { "bob@nas.local:/srv/app" } });
    ASSERT_TRUE(settle([&] { return !session.archiveProgress(); }));
    EXPECT_EQ(recorded, ArchiveLocation(ArchiveLocations::Ssh { "bob", "nas.local", "/srv" }));
}

// The run's record step reaches the hook on the main thread with the real folder and the location, and
// takes the step that writes the record on the run's own thread, where a wait for another process holds
// up no window; the run gets the refusal of either. A run cancelled once its copy bears its name still
// writes it down: the copy exists, and only the record says where.
TEST_F(ScanSessionArchiveTest, TheRecordIsMadeOnTheMainThreadAndWrittenOnTheRunsEvenAfterACancel)
{
    QStringList recorded;
    std::atomic<int> written = 0;
    const char* refusal = "Not enough space to save the archive list. Nothing was changed.";
    enum { making, writing, none } refuse = making;
    session.setRecordArchive([&](const Project& project, const ArchiveLocation& where,
                                 const KeptBeside&) -> std::function<void()> {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        EXPECT_EQ(where, location);
        recorded << project.name;
        if (refuse == making) throw Error(refusal);
        return [&] {
            EXPECT_NE(QThread::currentThread(), QCoreApplication::instance()->thread());
            ++written;
            if (refuse == writing) throw Error(refusal);
        };
    });
    session.trackArchive(app, archives.stream(app.url, "/x"), location);
    EXPECT_EQ(archives.record(), refusal);
    EXPECT_EQ(written.load(), 0);

    refuse = writing;
    EXPECT_EQ(archives.record(), refusal);
    EXPECT_EQ(written.load(), 1);

    refuse = none;
    session.cancelArchive();
    EXPECT_EQ(archives.record(), std::nullopt);
    EXPECT_EQ(recorded, QStringList({ "app", "app", "app" }));
    EXPECT_EQ(written.load(), 2);
}
