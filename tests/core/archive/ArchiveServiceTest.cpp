/*
 * Runs whole archives and restores of a local folder through ArchiveService::transfer and judges
 * them by tree snapshots, the reported events and the names left on the drive. A run hands its
 * events to an EventLog, and wait() on the returned task has to come before the log is read. The
 * record seam passes out a KeptBeside once the copy has its final name; tests keep it and give it
 * to a later restore, which checks the copy against it. Other seams replace single steps, such as
 * chmod, sync, placing or the move to the Trash, to make one of them fail or to change files at
 * that moment. An archive goes through a staged copy named .partial-, a check, the final name, the
 * record and last the Trash, and the tests pin what stays behind when it stops at one of these.
 */
#include "archive/ArchiveService.h"
#include "archive/ArchiveCatalog.h"
#include "archive/ArchiveTask.h"
#include "archive/CopiesInProgress.h"
#include "archive/KeptModes.h"
#include "archive/StagedFolder.h"
#include "base/AppSupport.h"
#include "base/StoredFile.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/EveryKindTree.h"
#include "support/ExfatDrive.h"
#include "support/FullDisk.h"
#include "support/RefusedFacility.h"
#include "support/RefusingOpener.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// Gives a test a project in a temporary home, a destination and one shared log. start and runToEnd
// both write to that log, so a test that makes a second run uses an EventLog of its own; otherwise
// the first run's outcome would be mixed with the second's.
class FolderTransferTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a home that could not be
        // made does not lead to transfers on empty paths.
        ASSERT_TRUE(home.isValid());
        project = makeProject(home.filePath("projects"));
        // A path and nothing more: the folder is not made here. The transfer has to create it, and
        // AMissingSourceFails relies on it being absent to show that a failed run made nothing.
        volume = home.filePath("volume/MossgateArchive");
    }

    // Returns while the transfer may still be running, for tests that act on the task in the
    // meantime. It passes no KeptBeside, so a restore that has to be held against a record calls
    // ArchiveService::transfer directly.
    std::shared_ptr<ArchiveTask> start(const QString& source, const QString& into, bool isArchive = true,
        const ArchiveService::TransferSeams& seams = {})
    {
        return ArchiveService::transfer(source, into, isArchive, log.sink(), seams);
    }

    // Blocks until the task is over, so the log can be read as soon as this returns.
    void runToEnd(const QString& source, const QString& into, bool isArchive = true,
        const ArchiveService::TransferSeams& seams = {})
    {
        start(source, into, isArchive, seams)->wait();
    }

    // Archives `source` into `into`, keeping in `recorded` what the archive had its record write.
    void archiveRecorded(const QString& source, const QString& into)
    {
        ArchiveService::TransferSeams seams;
        // If the run fails before its record step, `recorded` stays empty, and a restore given it
        // is then one without a record.
        seams.record = [this](const KeptBeside& kept) { recorded = kept; };
        runToEnd(source, into, true, seams);
    }

    QStringList namesIn(const QString& folder) const
    {
        // Hidden is needed because a staged copy's name begins with a dot: without it a leftover
        // .partial- folder would go unseen and the checks for an empty destination would pass
        // wrongly. System adds FIFOs, sockets and links whose target is gone.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    TempHome home;
    QString project;
    QString volume;
    EventLog log;
    std::optional<KeptBeside> recorded;
};

// Picks the Progress events out of the mixed list and keeps their order, so front() and back() of
// the result are the first and the last report of the copy.
std::vector<ArchiveEvents::Progress> progressOf(const std::vector<ArchiveEvent>& events)
{
    std::vector<ArchiveEvents::Progress> result;
    for (const ArchiveEvent& event : events)
        if (const auto* progress = std::get_if<ArchiveEvents::Progress>(&event)) result.push_back(*progress);
    return result;
}

} // namespace

TEST_F(FolderTransferTest, ArchiveAndRestoreGiveBackTheProjectByteForByte)
{
    // Taken before the run, as the project leaves its place for the Trash. The same snapshot then
    // serves for the copy, the trashed original and the restored folder.
    const auto before = snapshotTree(project);
    const QString copy = volume + "/my 'demo' project";

    archiveRecorded(project, volume);

    EXPECT_TRUE(log.inOrder());
    EXPECT_EQ(log.finished(), copy);
    EXPECT_EQ(snapshotTree(copy), before);
    EXPECT_FALSE(QFileInfo::exists(project));
    EXPECT_EQ(snapshotTree(trashedPath(home.dataHome(), "my 'demo' project")), before);
    // The exact list shows that neither a staged folder nor a list of modes lies beside the copy
    // on a drive that keeps permissions and links.
    EXPECT_EQ(namesIn(volume), QStringList { "my 'demo' project" });

    EventLog restoreLog;
    ArchiveService::transfer(copy, home.filePath("restored"), false, restoreLog.sink(), {}, recorded)->wait();
    EXPECT_TRUE(restoreLog.inOrder());
    EXPECT_EQ(restoreLog.finished(), home.filePath("restored/my 'demo' project"));
    EXPECT_EQ(snapshotTree(home.filePath("restored/my 'demo' project")), before);
    // A restore copies and does not move: the archive has to be as it was afterwards, so that it
    // can be restored again.
    EXPECT_EQ(snapshotTree(copy), before);
}

// The tree of every kind on drives that hold all of it: the archive and the restore give back each item,
// and the hard-linked pair as one file with two names, as the original was.
TEST_F(FolderTransferTest, TheTreeOfEveryKindComesBackWithItsHardLinkedPairAsOneFile)
{
    const QString everyKind = home.filePath("projects/every kind");
    makeEveryKindTree(everyKind, true);
    const auto before = snapshotTree(everyKind);
    const QString copy = volume + "/every kind";

    archiveRecorded(everyKind, volume);

    ASSERT_EQ(log.finished(), copy) << log.failure().toStdString();
    // An empty note means the archive reported nothing lost, neither permissions nor links nor
    // shared names. The snapshots below then prove that claim item by item.
    EXPECT_EQ(notKeptNote(*log.finishedEvent()), "");
    EXPECT_EQ(snapshotTree(copy), before);
    EventLog restoreLog;
    ArchiveService::transfer(copy, home.filePath("back"), false, restoreLog.sink(), {}, recorded)->wait();
    ASSERT_EQ(restoreLog.finished(), home.filePath("back/every kind")) << restoreLog.failure().toStdString();
    EXPECT_EQ(snapshotTree(home.filePath("back/every kind")), before);
    // Git compares the files with its own index, so an empty status shows the restored repository
    // works as one and not just that its bytes match.
    EXPECT_EQ(everyKindGitStatus(home.filePath("back/every kind")), "");
}

TEST_F(FolderTransferTest, ProgressNamesTheLargeFileAndEndsWithTheTotal)
{
    runToEnd(project, volume);

    std::vector<ArchiveEvents::Verifying> checks;
    for (const ArchiveEvent& event : log.events())
        if (const auto* verifying = std::get_if<ArchiveEvents::Verifying>(&event))
            checks.push_back(*verifying);
    ASSERT_GE(checks.size(), 2u) << "the check of a 20 MiB file reports its own progress";
    // The check opens with a report of 0 bytes, so that a listener can show the new phase before
    // the first large file has been read.
    EXPECT_EQ(checks.front().checkedBytes, 0);
    EXPECT_GT(checks.back().checkedBytes, 0);
    EXPECT_LE(checks.back().checkedBytes, checks.back().totalBytes);

    const auto progress = progressOf(log.events());
    // Two reports for the whole project: one names big.bin, the other closes the copy with an
    // empty path and copiedBytes equal to totalBytes. The small files get no report of their own,
    // and the total must be the same in both.
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress.front().currentPath, "big.bin");
    EXPECT_EQ(progress.back().currentPath, "");
    EXPECT_EQ(progress.back().copiedBytes, progress.back().totalBytes);
    EXPECT_EQ(progress.front().totalBytes, progress.back().totalBytes);
    // big.bin alone is 20 MiB, or 20,971,520 bytes; the total has to be larger because the small
    // files count too, though they are not reported by name.
    EXPECT_GT(progress.back().totalBytes, 20 * 1024 * 1024);
}

TEST_F(FolderTransferTest, AnEmptyFolderArchivesWithOneFinalProgress)
{
    // Not right in the home folder: the Trash takes only a project from there.
    const QString empty = home.makeDir("work/empty");
    runToEnd(empty, volume);

    const auto events = log.events();
    // Progress must come first even with nothing to copy: 0 of 0 bytes and an empty path, the same
    // closing form a full project ends with. A listener that waits for that form therefore needs
    // no special case for an empty folder.
    ASSERT_EQ(events.size(), 3u);
    const auto& progress = std::get<ArchiveEvents::Progress>(events[0]);
    EXPECT_EQ(progress.copiedBytes, 0);
    EXPECT_EQ(progress.totalBytes, 0);
    EXPECT_EQ(progress.currentPath, "");
    EXPECT_EQ(log.finished(), volume + "/empty");
}

TEST_F(FolderTransferTest, FifosAreRecreatedSocketsLeftOutAndOddNamesKept)
{
    // mkfifo applies the umask. With 022 the mode stays 0640 (0640 & ~022), which the check for
    // "fifo 640" further down needs; a umask that takes away group read would break it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(project + "/pipe").constData(), 0640), 0);
    const QByteArray oddName = QFile::encodeName(project) + "/latin1-\xe9.txt";
    QFile odd(QFile::decodeName(oddName));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    odd.write("odd");
    odd.close();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A socket address holds a short path, 108 bytes on Linux. The socket is bound one folder
    // higher and renamed into the project afterwards; the rename leaves it a socket.
    const QByteArray socketPath = QFile::encodeName(home.filePath("projects/s.sock"));
    // Copies at most one byte less than the field holds. The struct was zeroed, so the last byte
    // stays 0 and the path is terminated.
    std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
    // bind creates the socket's file, and closing the descriptor does not remove it, so there is
    // still something to move into the project.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(listener);
    ASSERT_TRUE(QFile::rename(home.filePath("projects/s.sock"), project + "/s.sock"));
    const auto before = snapshotTree(project);

    runToEnd(project, volume);

    ASSERT_EQ(log.failure(), "");
    const QString copy = volume + "/my 'demo' project";
    EXPECT_EQ(snapshotTree(copy), before);
    EXPECT_EQ(before.value("pipe"), "fifo 640");
    // The snapshots cannot show this: `before` was taken with the socket in the project and still
    // equals the copy's snapshot, so they do not list sockets. The absence has to be checked by
    // name.
    EXPECT_FALSE(QFileInfo::exists(copy + "/s.sock"));
}

// Each row sets up one failure and says what the run must report and leave behind.
struct FolderTransferFailureCase {
    // Becomes part of the test's name through caseName, so two rows must not share it.
    const char* name;
    // Runs before the snapshot of the original is taken, so what it adds to the project counts as
    // part of the original. Empty when the row needs no preparation.
    std::function<void(const QString& project, const QString& volume)> prepare;
    // The destination when it is not `volume`; empty for the usual one.
    std::function<QString(const QString& project, const QString& volume)> into;
    // Builds the seams when the row runs, not when the table is made. Empty means that the
    // transfer uses its ordinary steps.
    std::function<ArchiveService::TransferSeams()> seams;
    std::function<QString(const QString& project, const QString& volume)> message;
    bool originalStays;
    // Whether a folder with the copy's final name is there after the run, whoever made it: in the
    // first row it is the folder that was in the way from the start.
    bool copyStays;
};

class FolderTransferFailureTest : public FolderTransferTest,
                                  public testing::WithParamInterface<FolderTransferFailureCase> { };

// Runs one row in a fixed order: prepare, snapshot, transfer, then the checks. The loop over the
// destination and the list of copies in progress are checked whatever the row says, since none of
// these failures may leave a staged folder or an entry for one.
TEST_P(FolderTransferFailureTest, ReportsItsTextAndLeavesWhatItSays)
{
    const FolderTransferFailureCase& row = GetParam();
    if (row.prepare) row.prepare(project, volume);
    // ASSERT and the skip macro return from the function they stand in, here the row's lambda, not
    // this test. Without this line the test would go on after a failed or refused preparation.
    if (IsSkipped() || HasFatalFailure()) return;
    const auto before = snapshotTree(project);
    const QString into = row.into ? row.into(project, volume) : volume;

    runToEnd(project, into, true, row.seams ? row.seams() : ArchiveService::TransferSeams {});

    EXPECT_TRUE(log.inOrder());
    EXPECT_EQ(log.failure(), row.message(project, volume));
    if (row.originalStays) {
        // For the destination inside the project this also shows that the refused run did not
        // create project/archive, since a new folder would change the snapshot.
        EXPECT_EQ(snapshotTree(project), before);
    }
    const QString copy = into + "/my 'demo' project";
    EXPECT_EQ(QFileInfo::exists(copy), row.copyStays);
    for (const QString& name : namesIn(into))
        EXPECT_FALSE(name.contains(".partial-")) << "left " << name.toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

namespace {
ArchiveService::TransferSeams refusingFolder(const char* name)
{
    ArchiveService::TransferSeams seams;
    // Refuses the folder by name at the opener instead of taking its permissions away: root can
    // read a folder whatever its mode, so a chmod would not make the run fail there.
    seams.opener = testsupport::refusing({ QByteArray(name) });
    return seams;
}
ArchiveService::TransferSeams failingFolderSync()
{
    ArchiveService::TransferSeams seams;
    // The seam answers with an error code as its result and not through errno. EIO is what turns
    // into "Input/output error" in the expected message.
    seams.syncFolder = [](const QString&) { return EIO; };
    return seams;
}
ArchiveService::TransferSeams unlistableFolder(const char* name)
{
    ArchiveService::TransferSeams seams;
    // Unlike the refusing opener, this lets the folder be opened and fails the listing, which is
    // why the expected cause is a bad descriptor and not a denied permission. A listing that ends
    // early must not pass for a short folder.
    seams.opener = testsupport::unlistable({ QByteArray(name) });
    return seams;
}
ArchiveService::TransferSeams refusingTrash()
{
    ArchiveService::TransferSeams seams;
    // Returns its error code directly, like the folder sync and unlike the chmod seam, which sets
    // errno and returns -1.
    seams.trash.rename = [](int, const char*, int, const char*) { return EACCES; };
    return seams;
}
} // namespace

// The rows follow the course of a run: a destination that is taken or lies inside the project, a
// source that cannot be measured, an item that cannot be archived, a copy that is in place but not
// confirmed on disk, and last the Trash. From the folder sync on, the copy has its final name and
// stays.
INSTANTIATE_TEST_SUITE_P(Rows, FolderTransferFailureTest,
    testing::Values(
        FolderTransferFailureCase { "folder already archived",
            [](const QString&, const QString& volume) { QDir().mkpath(volume + "/my 'demo' project"); }, {},
            {},
            [](const QString&, const QString& volume) {
                return volume
                    + "/my 'demo' project already exists. Nothing was copied; look at what is there, then "
                      "move or rename it, or choose another folder.";
            },
            true, true },
        FolderTransferFailureCase { "destination inside the project", {},
            [](const QString& project, const QString&) { return project + "/archive"; }, {},
            [](const QString& project, const QString&) {
                return "Cannot copy a folder into itself: " + project + "/archive lies inside " + project
                    + ".";
            },
            true, false },
        FolderTransferFailureCase { "unreadable subfolder", {}, {}, [] { return refusingFolder("src"); },
            [](const QString&, const QString&) {
                return QString("Cannot measure source: Cannot read src: Permission denied.");
            },
            true, false },
        FolderTransferFailureCase { "subfolder whose listing fails", {}, {},
            [] { return unlistableFolder("src"); },
            [](const QString&, const QString&) {
                return QString("Cannot measure source: Cannot read src: Bad file descriptor.");
            },
            true, false },
        FolderTransferFailureCase { "device file",
            [](const QString& project, const QString&) {
                // Making a device node needs a privilege that a test in a container often lacks,
                // so a refusal by the system skips the row instead of failing it. 1 and 3 are the
                // numbers of Linux's null device.
                const QByteArray node = QFile::encodeName(project + "/null0");
                if (const std::string why = vellumtide::test::refusalOf(
                        ::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 3)), "mknod of a device node");
                    !why.empty())
                    MOSSGATE_SKIP_WHEN_REFUSED(why);
            },
            {}, {},
            [](const QString&, const QString&) {
                return QString("null0 is a device file, which cannot be archived. Original left untouched.");
            },
            true, false },
        FolderTransferFailureCase { "the copy's name cannot be written to disk", {}, {}, failingFolderSync,
            [](const QString&, const QString& volume) {
                return "Could not confirm that the copy at " + volume
                    + "/my 'demo' project reached the disk: Input/output error. Original left untouched.";
            },
            true, true },
        FolderTransferFailureCase { "trash refuses the original", {}, {}, refusingTrash,
            [](const QString&, const QString& volume) {
                return "Copy verified at " + volume
                    + "/my 'demo' project, but the original could not be moved to the Trash: Permission "
                      "denied.";
            },
            true, true }),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(FolderTransferTest, AFolderPutInTheOriginalsPlaceAfterTheCopyIsNotTrashed)
{
    ArchiveService::TransferSeams seams;
    // The hook runs after the copy is proved and just before the move. It renames the project away
    // and puts a new folder at the same path, so a move that went by the path alone would trash a
    // folder that was never copied.
    seams.trash.beforeMove = [&](const QString&) {
        ASSERT_TRUE(QDir().rename(project, project + "-copied"));
        ASSERT_TRUE(QDir().mkpath(project + "/newcomer"));
    };

    runToEnd(project, volume, true, seams);

    EXPECT_EQ(log.failure(),
        "Copy verified at " + volume
            + "/my 'demo' project, but the original could not be moved to the Trash: Not moved: the folder "
              "changed since the scan.");
    // Both folders must survive: the newcomer was not archived, and the renamed original was not
    // moved either because its path no longer leads to it.
    EXPECT_TRUE(QFileInfo::exists(project + "/newcomer"));
    EXPECT_TRUE(QFileInfo::exists(project + "-copied"));
}

// The step that writes the archive down sees the copy in place and the original still there, and the
// original goes to the Trash only after it.
TEST_F(FolderTransferTest, TheArchiveIsRecordedBeforeItsOriginalGoesToTheTrash)
{
    const QString copy = volume + "/my 'demo' project";
    QStringList steps;
    ArchiveService::TransferSeams seams;
    seams.record = [&](const KeptBeside&) {
        steps << "record";
        EXPECT_TRUE(QFileInfo::exists(project));
        EXPECT_TRUE(QFileInfo::exists(copy + "/big.bin"));
    };
    seams.trash.beforeMove = [&](const QString&) { steps << "trash"; };
    auto sink = log.sink();
    ArchiveService::transfer(
        project, volume, true,
        [&](const ArchiveEvent& event) {
            // Noted before the event is passed on, so `steps` holds the order in which the run
            // reached its stages. Finished has to come after the Trash step, as it tells the
            // listener that the original is gone.
            if (std::holds_alternative<ArchiveEvents::Finished>(event)) steps << "finished";
            sink(event);
        },
        seams)
        ->wait();

    EXPECT_EQ(steps, QStringList({ "record", "trash", "finished" }));
    EXPECT_EQ(log.finished(), copy);
    EXPECT_FALSE(QFileInfo::exists(project));
}

// The archive list lives on a disk of its own that is full, as a full home volume would be.
TEST_F(FolderTransferTest, AnArchiveListThatCannotBeSavedKeepsTheOriginalAndTheVerifiedCopy)
{
    FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    // The disk is filled before the run, while project and copy lie elsewhere. The save of the
    // list is therefore the one step that meets the lack of space, and the copy itself succeeds.
    ASSERT_TRUE(disk.fill());
    const auto before = snapshotTree(project);
    const QString copy = volume + "/my 'demo' project";
    ArchiveService::TransferSeams seams;
    seams.record = recordingInto(disk.filePath("archive-catalog.json"), project, copy);

    runToEnd(project, volume, true, seams);

    EXPECT_TRUE(log.inOrder());
    EXPECT_EQ(log.failure(),
        "Not enough space to save the archive list. The copy is verified and is at " + copy
            + ", but not in the archive list; archiving the project again there removes it first, as the "
              "next start does. Original left untouched.");
    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_EQ(snapshotTree(copy), before);
    // The project is looked for in the Trash as well as in its place: an original that was moved
    // and then put back halfway would still leave a trace there.
    EXPECT_FALSE(QFileInfo::exists(trashedPath(home.dataHome(), "my 'demo' project")));
    EXPECT_FALSE(QFileInfo::exists(disk.filePath("archive-catalog.json")));
}

// A second process holds the archive list's lock while the copy is verified and named: the run fails
// saying what is on the drive, and the copy stays recorded as in progress, so that archiving again,
// once the lock is let go, takes it back and archives the project whole rather than meeting its name.
TEST_F(FolderTransferTest, AListHeldByAnotherProcessLeavesACopyThatTheRetryTakesBack)
{
    // The lock is the catalog's path with ".lock" added, so the helper process below and the
    // update in the record step have to be given the same path to get in each other's way.
    const QString catalogPath = AppSupport::folder(home.path()) + "/" + ArchiveCatalog::fileName;
    ASSERT_TRUE(QDir().mkpath(AppSupport::folder(home.path())));
    const QString copy = volume + "/my 'demo' project";
    const auto before = snapshotTree(project);
    ArchiveService::TransferSeams seams;
    seams.record = [&](const KeptBeside&) {
        // The short limit of 200 milliseconds keeps the blocked first run brief. The same seams
        // serve the retry, where the lock is free and the record goes in.
        ArchiveCatalog { catalogPath }.update(
            [&](QList<ArchiveRecord>& records) {
                ArchiveRecord record;
                record.id = QUuid::createUuid();
                record.name = "my 'demo' project";
                record.originalPath = project;
                record.location = ArchiveLocations::Folder { copy };
                record.archivedAt = QDateTime::currentDateTimeUtc();
                records.append(record);
            },
            std::chrono::milliseconds(200));
    };
    QProcess holder;
    // With -o, flock does not hand the lock's descriptor to the command, so the lock lives as long
    // as flock itself does. The shell prints "held" once the lock is taken, and cat then waits on
    // its input, which keeps flock alive until the test closes that channel.
    holder.start("/usr/bin/flock", { "-o", catalogPath + ".lock", "-c", "echo held; exec cat" });
    ASSERT_TRUE(holder.waitForReadyRead(30'000)) << holder.readAllStandardError().toStdString();
    // Reading this word is what proves the lock is taken. Starting the transfer on the mere start
    // of the process could let the update win the lock and the run succeed.
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    runToEnd(project, volume, true, seams);

    EXPECT_EQ(log.failure(),
        "Another Mossgate Dadov process is updating the archive list, so it was not saved. The copy is "
        "verified and is at "
            + copy
            + ", but not in the archive list; archiving the project again there removes it first, as the "
              "next start does. Original left untouched.");
    EXPECT_EQ(snapshotTree(copy), before);
    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_EQ(CopiesInProgress().copies().size(), 1) << "the copy is still recorded as in progress";

    // Closing the input ends cat, then flock, and with it the lock. The retry may start only after
    // the process has finished.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30'000));
    EventLog retried;
    ArchiveService::transfer(project, volume, true, retried.sink(), seams)->wait();

    EXPECT_EQ(retried.failure(), "") << retried.failure().toStdString();
    EXPECT_EQ(snapshotTree(copy), before);
    EXPECT_FALSE(QFileInfo::exists(project));
    // One record, not two: the failed attempt added nothing to the list, and the retry added its
    // own.
    EXPECT_EQ(ArchiveCatalog { catalogPath }.load().records.size(), 1);
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    // The first copy was removed and made anew under the same name. Had the retry met it as a
    // foreign folder, it would have failed with "already exists".
    EXPECT_EQ(namesIn(volume), QStringList { "my 'demo' project" });
}

TEST_F(FolderTransferTest, ATrashStepThatFailsAfterTheRecordSaysWhereCopyAndOriginalAre)
{
    ArchiveService::TransferSeams seams = refusingTrash();
    bool recorded = false;
    seams.record = [&](const KeptBeside&) { recorded = true; };

    runToEnd(project, volume, true, seams);

    EXPECT_TRUE(recorded);
    // Longer than the text in the table of failures, where no record step was given. Once the list
    // names the copy, the message has to say that too, and where the original still is, as the
    // user now has both.
    EXPECT_EQ(log.failure(),
        "Copy verified at " + volume
            + "/my 'demo' project, but the original could not be moved to the Trash: Permission denied. The "
              "archive list names the copy; the original is still at "
            + QFileInfo(project).canonicalFilePath() + ".");
    EXPECT_TRUE(QFileInfo::exists(project + "/big.bin"));
    EXPECT_TRUE(QFileInfo::exists(volume + "/my 'demo' project/big.bin"));
}

TEST_F(FolderTransferTest, AMissingSourceFails)
{
    runToEnd(home.filePath("gone"), volume);
    EXPECT_EQ(log.failure(), "Source no longer exists.");
    // A missing source is found before the destination is touched, so not even the archive folder
    // is made.
    EXPECT_FALSE(QFileInfo::exists(volume));
}

TEST_F(FolderTransferTest, ASourceThatChangedDuringTheCopyKeepsBothForTheUser)
{
    // The project changes while it is being copied: the copy lacks the new file.
    auto sink = log.sink();
    const QString added = project + "/late.txt";
    ArchiveService::transfer(project, volume, true, [&](const ArchiveEvent& event) {
        sink(event);
        const auto* progress = std::get_if<ArchiveEvents::Progress>(&event);
        // The closing Progress has an empty path, so the file appears when the copying is over and
        // before the check compares both sides. Adding it at an earlier event could let the copy
        // pick it up, and then nothing would differ.
        if (progress && progress->currentPath.isEmpty()) QFile(added).open(QIODevice::WriteOnly);
    })->wait();

    EXPECT_TRUE(log.inOrder());
    EXPECT_TRUE(log.failure().startsWith("Verification failed: copy has ")) << log.failure().toStdString();
    EXPECT_TRUE(log.failure().contains(
        ". Original left untouched. The copy was kept at " + volume + "/.my 'demo' project.partial-"))
        << log.failure().toStdString();
    EXPECT_TRUE(QFileInfo::exists(added));
    // What remains is the staged folder under its hidden name: a copy that failed its check must
    // not take the final name, where it could be mistaken for a finished archive.
    ASSERT_EQ(namesIn(volume).size(), 1);
    EXPECT_TRUE(namesIn(volume).first().startsWith(".my 'demo' project.partial-"));
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty())
        << "a copy kept for the user is not removed at start-up";
}

// Each row changes the finished copy at the moment its check begins, as a bad disk or cable would, or
// has the disk report a failed write of the copy (EIO from syncfs), after which the copy may lack what
// the read-back saw in the cache. Either way the original stays, and the copy stays hidden for the user,
// out of the start-up clean-up's reach.
struct KeptCopyCase {
    const char* name;
    std::function<void(const QString& copy)> tamper; // none: the disk fails to write the copy
    // Together with the staged path this gives the whole message; the rest of the text is the same
    // for a copy that differs and for one the disk did not write.
    const char* failure; // what the run says before "Original left untouched."
};

// Takes the project and log from the transfer fixture and the row from gtest's parameter
// interface, so the table needs no second fixture.
class KeptCopyTest : public FolderTransferTest, public testing::WithParamInterface<KeptCopyCase> { };

TEST_P(KeptCopyTest, FailsInWordsKeepsTheCopyAndLeavesTheOriginal)
{
    const auto before = snapshotTree(project);
    ArchiveService::TransferSeams seams;
    QString staged;
    seams.beforeVerifying = [&](const QString& copy) {
        // The staged folder's name is not known before the run, so the hook saves it for the
        // checks below. The hook also runs in the row without a tamper function, whose expected
        // message needs the path too.
        staged = copy;
        // The slash is added here, so the rows append bare names such as "big.bin" to the path
        // they get.
        if (GetParam().tamper) GetParam().tamper(copy + "/");
    };
    if (!GetParam().tamper) seams.syncCopy = [](const QString&) { return EIO; };

    runToEnd(project, volume, true, seams);

    EXPECT_TRUE(log.inOrder());
    // Both values go into one arg call, which fills the places in a single pass: a percent sign in
    // the path cannot be taken for a further place.
    EXPECT_EQ(log.failure(),
        QString("%1. Original left untouched. The copy was kept at %2 for you to look at.")
            .arg(GetParam().failure, staged));
    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_FALSE(QFileInfo::exists(volume + "/my 'demo' project"));
    EXPECT_TRUE(QFileInfo::exists(staged + "/big.bin"));
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, KeptCopyTest,
    testing::Values(KeptCopyCase { "one byte flipped",
                        [](const QString& copy) {
                            // ReadWrite keeps the file's content and length. WriteOnly by itself
                            // would truncate it, and the row would then test a wrong size instead
                            // of one wrong byte.
                            QFile file(copy + "big.bin");
                            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                            // The offset lies well inside the 20,971,520 bytes of big.bin. Size,
                            // mode and name stay as they were, so the check has to read the whole
                            // file to find this.
                            file.seek(12'345'678);
                            file.write("y");
                        },
                        "Verification failed: big.bin differs from the original" },
        KeptCopyCase { "permissions changed",
            [](const QString& copy) {
                // Leaves the script at 0600 with its bytes unchanged, so a check of the content
                // alone would not notice.
                QFile::setPermissions(copy + "run.sh", QFile::ReadOwner | QFile::WriteOwner);
            },
            "Verification failed: run.sh has other permissions in the copy" },
        KeptCopyCase { "link pointing elsewhere",
            [](const QString& copy) {
                // QFile::link does not replace an existing name, so the old link has to go first.
                QFile::remove(copy + "main-link");
                QFile::link("src/other.cpp", copy + "main-link");
            },
            "Verification failed: main-link differs from the original" },
        KeptCopyCase { "file renamed",
            [](const QString& copy) { QFile::rename(copy + "run.sh", copy + "run.bash"); },
            "Verification failed: run.bash is in the copy but not in the original" },
        KeptCopyCase {
            "the disk fails to write the copy", {}, "Cannot write the copy to disk: Input/output error" }),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(FolderTransferTest, TheCopyIsRecordedWhileItIsMadeAndForgottenOncePlaced)
{
    auto sink = log.sink();
    QList<CopiesInProgress::Copy> whileCopying;
    ArchiveService::transfer(project, volume, true, [&](const ArchiveEvent& event) {
        sink(event);
        // Each Progress overwrites the list, so what is left shows the state at the last report,
        // when the copy is complete but not yet in place.
        if (std::holds_alternative<ArchiveEvents::Progress>(event))
            whileCopying = CopiesInProgress().copies();
    })->wait();

    ASSERT_EQ(log.finished(), volume + "/my 'demo' project") << log.failure().toStdString();
    ASSERT_EQ(whileCopying.size(), 1);
    // The entry names the staged folder and not the final one. A clean-up after a crash therefore
    // reaches the unfinished copy and not a finished archive of the same name.
    EXPECT_TRUE(whileCopying.first().path.startsWith(volume + "/.my 'demo' project.partial-"));
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

TEST_F(FolderTransferTest, ACopyThatCannotBeRecordedIsNeverStarted)
{
    ArchiveService::TransferSeams seams;
    const QString notAFolder = home.filePath("file");
    QFile(notAFolder).open(QIODevice::WriteOnly);
    // A path below a regular file cannot be created or opened, which gives "Not a directory" for
    // root as well, where a read-only folder would not stop the save.
    seams.copies = CopiesInProgress(notAFolder + "/archives-in-progress.json");

    runToEnd(project, volume, true, seams);

    EXPECT_EQ(log.failure(),
        "Could not save the list of archives in progress (Not a directory). Nothing was changed.");
    // The entry must be saved before the first byte is copied. In the other order a crash could
    // leave a partial copy that no later start knows of.
    EXPECT_TRUE(namesIn(volume).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(project + "/big.bin"));
}

// The list's entry reached the file but its folder could not be written to disk: a crash could lose
// the entry while the copy stays, so the archive does not start, and the entry does not outlive it.
TEST_F(FolderTransferTest, AListOfCopiesWhoseFolderCannotBeSyncedStopsTheArchiveBeforeTheCopy)
{
    StoredFile::SystemCalls calls = StoredFile::SystemCalls::system();
    // `real` takes the present fsync by copy before the member is replaced. Calling calls.fsync
    // inside the lambda instead would lead back into the lambda.
    calls.fsync = [real = calls.fsync](int fd) {
        struct stat info { };
        // fstat tells a folder's descriptor from a file's, so the sync of the list's own file goes
        // through and the sync of its folder alone fails.
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            errno = EIO;
            return -1;
        }
        return real(fd);
    };
    const QString list = home.filePath("support/archives-in-progress.json");
    ArchiveService::TransferSeams seams;
    seams.copies = CopiesInProgress(list, calls);
    const auto before = snapshotTree(project);

    runToEnd(project, volume, true, seams);

    EXPECT_EQ(log.failure(),
        "Could not confirm that the list of archives in progress was saved (Input/output error).");
    EXPECT_TRUE(namesIn(volume).isEmpty()) << namesIn(volume).join(", ").toStdString();
    EXPECT_EQ(snapshotTree(project), before);
    // Read back through a second object with the ordinary system calls, so the injected failure
    // has no part in the answer.
    EXPECT_TRUE(CopiesInProgress(list).copies().isEmpty()) << "no entry outlives the run";
}

TEST_F(FolderTransferTest, AFullDestinationIsLeftWithNoPartialCopy)
{
    // A disk of 4 MiB against a project of more than 20 MiB: the run is sure to meet the end of
    // the space in the middle of the copy.
    FullDisk disk(4 * 1024 * 1024);
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    const auto before = snapshotTree(project);
    // Measured before the run and compared after it, since an empty listing alone would not show
    // blocks still held by a removed but open file.
    const qint64 free = QStorageInfo(disk.path()).bytesAvailable();

    runToEnd(project, disk.path());

    EXPECT_TRUE(log.inOrder());
    EXPECT_TRUE(log.failure().endsWith(": No space left on device. Original left untouched."))
        << log.failure().toStdString();
    EXPECT_TRUE(namesIn(disk.path()).isEmpty()) << namesIn(disk.path()).join(", ").toStdString();
    EXPECT_EQ(QStorageInfo(disk.path()).bytesAvailable(), free) << "the space the copy took is free again";
    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

TEST_F(FolderTransferTest, ACancelledCopyLeavesTheOriginalAndNoCopy)
{
    // Four files of 9 MiB add 36 MiB to the project, so there is still work left after the first
    // Progress and the cancel comes in the middle of the copy.
    for (int i = 0; i < 4; ++i)
        makeFile(project + QString("/more%1.bin").arg(i), 9 * 1024 * 1024);
    const auto before = snapshotTree(project);
    std::shared_ptr<ArchiveTask> run;
    std::mutex started;
    std::vector<ArchiveEvent> seen;
    {
        // The sink can be called before transfer has returned and `run` is set. Holding the mutex
        // across the assignment makes the sink wait until there is a task to cancel. This also
        // needs the sink to run on another thread, as the same thread would block on its own lock.
        const std::lock_guard lock(started);
        run = ArchiveService::transfer(project, volume, true, [&](const ArchiveEvent& event) {
            seen.push_back(event);
            const std::lock_guard wait(started);
            run->cancel();
        });
    }
    run->wait();

    // After the cancel nothing more is sent, neither a further Progress nor an outcome. The caller
    // who cancelled learns of the end from wait().
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ArchiveEvents::Progress>(seen.front()));
    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_TRUE(namesIn(volume).isEmpty());
}

TEST_F(FolderTransferTest, AKilledCopyIsRemovedAtTheNextStartAndNamed)
{
    const auto before = snapshotTree(project);
    // A separate process does the copying, because killing it gives the run no chance to tidy up
    // after itself, as a crash would.
    ArchiveHelper application({ "folder", project, volume });
    ASSERT_TRUE(application.waitUntilCopying());
    const QList<CopiesInProgress::Copy> recorded = CopiesInProgress().copies();
    ASSERT_EQ(recorded.size(), 1);
    const QString partial = recorded.first().path;
    // If the file were not there yet, the clean-up would have nothing of size to remove and the
    // test would prove little.
    ASSERT_TRUE(QFileInfo::exists(partial + "/big.bin")) << "the kill must come in the middle of the copy";
    application.killEverything();

    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();

    ASSERT_EQ(cleanup.removed.size(), 1);
    // 20 MiB are 20,971,520 bytes, or about 21 MB counted in decimal units. The prefix stops after
    // these two digits and leaves open what follows them.
    EXPECT_TRUE(cleanup.removed.first().startsWith(partial + " (21"))
        << cleanup.removed.first().toStdString();
    EXPECT_TRUE(cleanup.removed.first().endsWith(" MB)"));
    EXPECT_TRUE(cleanup.left.isEmpty());
    EXPECT_TRUE(namesIn(volume).isEmpty());
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    EXPECT_EQ(snapshotTree(project), before);
    // The first clean-up also drops the entry, so the next start does not name the same copy a
    // second time.
    EXPECT_TRUE(CopiesInProgress().cleanUp().removed.isEmpty()) << "said once";
}

TEST(ArchiveMeasureTest, CountsRegularFilesTheirBytesLinksAndEveryEntryTheDriveHolds)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("a/b");
    makeFile(dir.filePath("a/b/one"), 10);
    makeFile(dir.filePath(".two"), 5);
    QFile::link("a", dir.filePath("link"));

    // Two files (one and .two) with 10 + 5 = 15 bytes, one link, and five entries: a, a/b, one,
    // .two and link. The measured folder itself is not counted.
    EXPECT_EQ(ArchiveService::measure(dir.path()), (FolderMeasure { 2, 15, 1, 5 }));
    DestinationDrive withoutLinks;
    withoutLinks.keepsLinks = false;
    // For a drive without links the link drops out of both counts: links go from 1 to 0 and
    // entries from 5 to 4, while files and bytes stay the same. The total then matches what the
    // drive will really hold.
    EXPECT_EQ(ArchiveService::measure(dir.path(), {}, {}, withoutLinks), (FolderMeasure { 2, 15, 0, 4 }));
}

namespace {

// What a drive that cannot keep modes must still give back: every item's kind, every file's bytes,
// every link's text.
int refusedMode(int code)
{
    // Follows chmod(2): the error goes into errno and the result is -1, so the seam can be swapped
    // for the real call, as the first row does.
    errno = code;
    return -1;
}

// How a drive answers the copy's chmod, and what the archive must then say.
struct DriveModesCase {
    const char* name;
    // Stands in for chmod on the copy. It may report success without doing anything, as some
    // drives do, so its result does not prove that a mode was kept.
    std::function<int(const char* path, mode_t mode)> setMode;
    // Compared when the archive finishes; a row with a failure text returns before this value is
    // read.
    bool permissionsKept;
    const char* failure; // nothing when the archive finishes
};

class DriveModesTest : public FolderTransferTest, public testing::WithParamInterface<DriveModesCase> { };

} // namespace

TEST_P(DriveModesTest, ArchivesWhatTheDriveKeepsAndSaysWhatItDidNot)
{
    const auto before = snapshotTree(project);
    const QString copy = volume + "/my 'demo' project";
    ArchiveService::TransferSeams seams;
    seams.setMode = GetParam().setMode;

    runToEnd(project, volume, true, seams);

    EXPECT_TRUE(log.inOrder());
    if (GetParam().failure) {
        EXPECT_EQ(log.failure(), GetParam().failure);
        EXPECT_EQ(snapshotTree(project), before);
        // A mode that cannot be set removes the copy again, unlike a copy that differs from the
        // original, which is kept for the user.
        EXPECT_TRUE(namesIn(volume).isEmpty()) << namesIn(volume).join(", ").toStdString();
        return;
    }
    const std::optional<ArchiveEvents::Finished> finished = log.finishedEvent();
    ASSERT_TRUE(finished) << log.failure().toStdString();
    EXPECT_EQ(finished->destinationDescription, copy);
    EXPECT_EQ(finished->permissionsKept, GetParam().permissionsKept);
    EXPECT_EQ(contentOf(snapshotTree(copy)), contentOf(before));
    // Holds the flag to the truth in both directions: when it says the permissions were kept, the
    // trees must be equal, and when it says they were not, the modes must really differ.
    EXPECT_EQ(snapshotTree(copy) == before, GetParam().permissionsKept);
    EXPECT_FALSE(QFileInfo::exists(project));
}

INSTANTIATE_TEST_SUITE_P(Rows, DriveModesTest,
    testing::Values(DriveModesCase { "a drive that keeps modes", ::chmod, true, nullptr },
        DriveModesCase {
            "a drive that ignores every mode", [](const char*, mode_t) { return 0; }, false, nullptr },
        DriveModesCase { "a drive that refuses every mode",
            [](const char*, mode_t) { return refusedMode(EPERM); }, false, nullptr },
        DriveModesCase { "a drive that keeps modes but refuses one",
            [](const char* path, mode_t mode) {
                // Refuses one file on a drive that takes the other modes. That is an error with
                // this item and not a trait of the drive, so the archive has to fail instead of
                // finishing with a note about lost permissions.
                return QByteArray(path).endsWith("/run.sh") ? refusedMode(EPERM) : ::chmod(path, mode);
            },
            true,
            "Cannot set the permissions of run.sh in the copy: Operation not permitted. Original left "
            "untouched." }),
    [](const auto& info) { return caseName(info.param.name); });

// The original changes once its copy is proved and before the list beside the copy is taken from it:
// a list of what the copy does not hold would fail every restore, so the archive fails and the
// original stays.
namespace {

struct ChangedBeforeListCase {
    const char* name;
    // Gets the project's path with a slash at the end and changes the original, not the copy, so
    // the copy still passes for what was read.
    std::function<void(const QString& project)> change;
};

class ChangedBeforeListTest : public FolderTransferTest,
                              public testing::WithParamInterface<ChangedBeforeListCase> { };

} // namespace

TEST_P(ChangedBeforeListTest, FailsAndKeepsTheOriginal)
{
    ArchiveService::TransferSeams seams;
    // A drive that ignores modes is what makes the archive write a list beside the copy. Without
    // this there would be no list and the step under test would not be reached.
    seams.setMode = [](const char*, mode_t) { return 0; };
    seams.beforeVerifying = [&](const QString&) { GetParam().change(project + "/"); };

    runToEnd(project, volume, true, seams);

    EXPECT_TRUE(log.inOrder());
    EXPECT_EQ(log.failure(),
        "The original changed while it was being copied: its items, their permissions or its links are no "
        "longer those of the copy. Original left untouched.");
    EXPECT_TRUE(QFileInfo::exists(project + "/big.bin"));
    // Here the copy goes, while a copy that failed its check is kept: nothing is wrong with its
    // bytes, and the original, which has moved on, is still there to be archived again.
    EXPECT_TRUE(namesIn(volume).isEmpty()) << namesIn(volume).join(", ").toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, ChangedBeforeListTest,
    testing::Values(ChangedBeforeListCase { "a file renamed",
                        [](const QString& project) {
                            ASSERT_TRUE(QFile::rename(project + "run.sh", project + "run.bash"));
                        } },
        ChangedBeforeListCase { "permissions changed",
            [](const QString& project) {
                // Changes the mode to 0400 and leaves content and name alone, so the comparison
                // has to cover modes even though the drive cannot hold them.
                ASSERT_TRUE(QFile::setPermissions(project + "run.sh", QFile::ReadOwner));
            } },
        ChangedBeforeListCase { "a link pointing elsewhere",
            [](const QString& project) {
                ASSERT_TRUE(QFile::remove(project + "main-link"));
                ASSERT_TRUE(QFile::link("src/other.cpp", project + "main-link"));
            } }),
    [](const auto& info) { return caseName(info.param.name); });

// A real exFAT drive shows every mode as 777 and holds no links: the archive proves the rest and says
// what it left out; the links stay with the original in the Trash.
struct ExfatArchiveCase {
    const char* name;
    // A plain function pointer to the maker of the project; it returns the project's path, from
    // which the test takes the name.
    QString (*make)(const QString& parent);
    qint64 linksLeftOut;
};

class ExfatArchiveTest : public testing::TestWithParam<ExfatArchiveCase> { };

TEST_P(ExfatArchiveTest, FinishesWithoutWhatTheDriveCannotHold)
{
    ExfatDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    TempHome home;
    const QString project = GetParam().make(home.filePath("projects"));
    const QString name = QFileInfo(project).fileName();
    const auto before = snapshotTree(project);
    QMap<QByteArray, QString> withoutLinks = contentOf(before);
    // The snapshot writes a link as text that begins with "link ", which is how the expected
    // content is freed of what exFAT cannot hold.
    withoutLinks.removeIf([](const auto& item) { return item.value().startsWith("link "); });
    EventLog log;

    ArchiveService::transfer(project, drive.path() + "/MossgateArchive", true, log.sink())->wait();

    const std::optional<ArchiveEvents::Finished> finished = log.finishedEvent();
    ASSERT_TRUE(finished) << log.failure().toStdString();
    EXPECT_FALSE(finished->permissionsKept);
    EXPECT_EQ(finished->linksLeftOut, GetParam().linksLeftOut);
    EXPECT_EQ(contentOf(snapshotTree(drive.path() + "/MossgateArchive/" + name)), withoutLinks);
    EXPECT_FALSE(QFileInfo::exists(project));
    // The whole original is in the Trash, modes and links included, which matters here because the
    // drive's copy lacks both.
    EXPECT_EQ(snapshotTree(trashedPath(home.dataHome(), name)), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExfatArchiveTest,
    testing::Values(ExfatArchiveCase { "a project without links", makeStickProject, 0 },
        ExfatArchiveCase { "a project with three links", makeProject, 3 }),
    [](const auto& info) { return caseName(info.param.name); });

// Names the drive takes for one, or whose characters it refuses, are found out on the drive before the
// copy: the run names them and why, nothing is written there, and the original stays.
TEST(ExfatNamesTest, NamesTheDriveCannotHoldAreRefusedBeforeTheCopy)
{
    ExfatDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    TempHome home;
    const QString project = makeStickProject(home.filePath("projects"));
    // Adds the names to the project and returns the refusal expected for them. The snapshot has to
    // come after it, so that these names count as part of the original.
    const QString refusal = addNamesAStickRefuses(project);
    const auto before = snapshotTree(project);
    const QString into = drive.path() + "/MossgateArchive";
    EventLog log;

    ArchiveService::transfer(project, into, true, log.sink())->wait();

    EXPECT_EQ(log.failure(), refusal + " Original left untouched.");
    EXPECT_EQ(log.events().size(), 1u) << "nothing was copied";
    // The filter includes hidden entries, so a staged folder or a leftover of the trial of names
    // would be found too.
    EXPECT_TRUE(QDir(into).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_EQ(snapshotTree(project), before);
}

// A cancel that comes once the copy is taking its name changes nothing: the record is written, the
// original goes, and Finished still reaches the sink.
// A folder whose own name the drive refuses (exFAT refuses ':', and says "No such file or directory"):
// an archive to it and a restore onto it say so in the words of the cause, and leave nothing there.
class ExfatOwnNameTest : public testing::TestWithParam<bool> { };

TEST_P(ExfatOwnNameTest, IsRefusedInTheWordsOfTheCause)
{
    ExfatDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    TempHome home;
    const bool isArchive = GetParam();
    // The folder has the same bad name in both directions; the parameter decides whether it is the
    // original being archived or an archive being restored onto the drive. The expected text
    // differs in its last sentence alone.
    const QString folder = home.filePath(isArchive ? "projects/a:b" : "archive/a:b");
    ASSERT_TRUE(QDir().mkpath(folder + "/src"));
    makeFile(folder + "/src/main.c", 10);
    const auto before = snapshotTree(folder);
    const QString into = drive.path() + "/into";
    EventLog log;

    ArchiveService::transfer(folder, into, isArchive, log.sink())->wait();

    EXPECT_EQ(log.failure(),
        QStringLiteral(
            "Nothing was copied, as this drive cannot hold the name a:b. Rename the folder and try "
            "again. ")
            + (isArchive ? "Original left untouched." : "The archived copy is untouched."));
    EXPECT_EQ(snapshotTree(folder), before);
    EXPECT_EQ(QDir(into).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList {});
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, ExfatOwnNameTest, testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "archive" : "restore"); });

TEST_F(FolderTransferTest, ACancelAfterTheCopyIsInPlaceStillReportsTheOutcome)
{
    // The record step needs the task that start returns, yet it may be reached before start has
    // returned. The shared future makes it wait until the task is handed over.
    std::promise<std::shared_ptr<ArchiveTask>> started;
    std::shared_future<std::shared_ptr<ArchiveTask>> task = started.get_future().share();
    // Optional, so that a cancel that answered false can be told from a record step that was never
    // reached: an empty optional does not equal false.
    std::optional<bool> cancelled;
    ArchiveService::TransferSeams seams;
    seams.record = [&](const KeptBeside&) { cancelled = task.get()->cancel(); };

    started.set_value(start(project, volume, true, seams));
    task.get()->wait();

    EXPECT_EQ(cancelled, false);
    EXPECT_EQ(log.finished(), volume + "/my 'demo' project");
    EXPECT_FALSE(QFileInfo::exists(project));
}

// A file system that loses what a folder holds when it renames it (a FUSE FAT driver was seen to) is
// caught by the look at the copy under its final name: the original stays, the copy is left for the user.
TEST_F(FolderTransferTest, ACopyThatLosesItsContentWhenItTakesItsNameKeepsTheOriginal)
{
    const auto before = snapshotTree(project);
    const QString copy = volume + "/my 'demo' project";
    ArchiveService::TransferSeams seams;
    seams.place = [](const QString& staged, const QString& finalPath) {
        // Places the copy for real, then empties it and still returns the success code. The run
        // cannot learn of the loss from the rename's result and has to look at the folder again.
        const int code = StagedFolder::place(staged, finalPath);
        for (const auto& entry :
            std::filesystem::directory_iterator(QFile::encodeName(finalPath).toStdString()))
            std::filesystem::remove_all(entry.path());
        return code;
    };

    runToEnd(project, volume, true, seams);

    EXPECT_TRUE(log.inOrder());
    EXPECT_TRUE(log.failure().startsWith(
        "The copy at " + copy + " no longer holds what was proved once it took its name: "))
        << log.failure().toStdString();
    EXPECT_TRUE(log.failure().endsWith("Original left untouched. The copy stays there for you to look at."))
        << log.failure().toStdString();
    EXPECT_EQ(snapshotTree(project), before);
    // The copy keeps its final name, as the rename has already happened; it is not moved back to a
    // .partial- name.
    EXPECT_EQ(namesIn(volume), QStringList { "my 'demo' project" });
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty()) << "the copy under its name is the user's";
}

namespace {

// The project of every kind, archived to a real exFAT drive (every mode shows as 777, no links) with
// the list beside its copy; the record step keeps what the archive said the list holds.
class ExfatRoundTripTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Must come first, since the steps after it write to the drive. The skip returns from
        // SetUp, and gtest then leaves out the test body.
        if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
        makeEveryKindTree(project, true);
        before = snapshotTree(project);
        ArchiveService::TransferSeams seams;
        seams.record = [this](const KeptBeside& kept) { recorded = kept; };
        EventLog log;
        ArchiveService::transfer(project, archive, true, log.sink(), seams)->wait();
        ASSERT_TRUE(log.finishedEvent()) << log.failure().toStdString();
        archived = *log.finishedEvent();
        // The project's old place has to be free, because restore() puts the folder back under the
        // same parent and name.
        ASSERT_FALSE(QFileInfo::exists(project));
    }

    // Called without a record it acts as the restore of an archive that has none; tests that check
    // against the list pass `recorded`.
    EventLog restore(const std::optional<KeptBeside>& record = {})
    {
        EventLog log;
        ArchiveService::transfer(copy, home.filePath("projects"), false, log.sink(), {}, record)->wait();
        return log;
    }

    // Members are built in the order they are declared, and the paths below are made from the
    // drive and the home, so these two have to stay above them.
    ExfatDrive drive;
    TempHome home;
    QString project = home.filePath("projects/every kind");
    QString archive = drive.path() + "/MossgateArchive";
    QString copy = archive + "/every kind";
    QMap<QByteArray, QString> before;
    ArchiveEvents::Finished archived;
    std::optional<KeptBeside> recorded;
};

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// exFAT holds no hard links: the pair was copied as two files, said so, and comes back as two files, as
// nothing on the drive can tell that they were one.
TEST_F(ExfatRoundTripTest, GivesBackEveryPermissionAndLinkFromTheListBesideTheCopy)
{
    EXPECT_EQ(notKeptNote(archived),
        " Permissions and 3 symbolic links were not kept on this drive. A list beside the copy keeps them "
        "for the restore. This drive cannot hold hard links, so each name of a file that had several got a "
        "copy of its own.");
    ASSERT_TRUE(recorded && recorded->list);
    EXPECT_EQ(recorded->permissions, true);
    EXPECT_EQ(recorded->symbolicLinks, 3);
    // Reads the list from the drive and compares its identity with the one in the record. This tie
    // is what lets a restore tell the archive's own list from another one at that path.
    EXPECT_EQ(recorded->list, KeptModes::read(KeptModes::pathFor(copy)).identity());
    EXPECT_EQ(entriesOf(archive), QStringList({ "every kind", "every kind.kept-modes" }));
    EXPECT_EQ(snapshotTree(trashedPath(home.dataHome(), "every kind")), before);

    const EventLog restored = restore(recorded);

    EXPECT_TRUE(restored.inOrder());
    ASSERT_EQ(restored.finished(), project) << restored.failure().toStdString();
    EXPECT_EQ(notKeptNote(*restored.finishedEvent()),
        " These names shared one file when they were archived and came back as separate files: src/hard-a "
        "and "
        "src/hard-b.");
    // The comparison includes modes and links, which the drive's copy does not have: they can come
    // from the list alone. The two hard-linked names are the one accepted difference.
    EXPECT_EQ(snapshotTree(project), withoutSharedNames(before));
    EXPECT_EQ(everyKindGitStatus(project), "");
}

TEST_F(ExfatRoundTripTest, ADamagedListFailsTheRestoreAndLeavesTheArchive)
{
    const QString list = KeptModes::pathFor(copy);
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Turns .env into .Env in the stored bytes. The length stays the same, so the list passes a
    // test of its size and has to be refused for its content.
    bytes[bytes.indexOf(".env") + 1] = 'E';
    ASSERT_TRUE(file.seek(0) && file.write(bytes) == bytes.size());
    file.close();
    const auto archivedCopy = snapshotTree(copy);

    const EventLog restored = restore(recorded);

    EXPECT_EQ(restored.failure(),
        "Cannot read the list of permissions and links at " + list
            + ": it is not the list the archive's record names: it was changed or replaced after the archive "
              "was made. The archived copy is untouched.");
    // The refusal comes before the target gets anything, so a damaged list does not leave a
    // project with half its permissions.
    EXPECT_TRUE(entriesOf(home.filePath("projects")).isEmpty());
    EXPECT_EQ(snapshotTree(copy), archivedCopy);
}

// Nothing else knows what the list held: the restore stops rather than give the copy guessed permissions.
TEST_F(ExfatRoundTripTest, AListTheRecordSaysWasKeptButIsGoneFailsTheRestoreAndLeavesTheArchive)
{
    const QString list = KeptModes::pathFor(copy);
    ASSERT_TRUE(QFile::remove(list));
    const auto archivedCopy = snapshotTree(copy);

    // The record is what makes the missing list an error. Without a record, as in the next test,
    // the same state on the drive restores with the narrowest modes instead.
    const EventLog restored = restore(recorded);

    EXPECT_EQ(restored.failure(),
        "The list of permissions and links that was kept beside the archive, " + list
            + ", is gone, and without it the copy's permissions and links cannot be given back. Put the "
              "list back beside the archive and try again. The archived copy is untouched.");
    EXPECT_TRUE(entriesOf(home.filePath("projects")).isEmpty());
    EXPECT_EQ(snapshotTree(copy), archivedCopy);
}

// An archive made before lists were kept has only the drive's modes, one for every item: nothing tells
// what they were, so the restore gives files 600 and folders 700, never the drive's 777 nor the umask's.
// The probe of the drive leaves nothing there.
TEST_F(ExfatRoundTripTest, ACopyWithoutItsListComesBackForItsOwnerAloneAndSaysSo)
{
    ASSERT_TRUE(QFile::remove(KeptModes::pathFor(copy)));

    const EventLog restored = restore();

    ASSERT_EQ(restored.finished(), project) << restored.failure().toStdString();
    EXPECT_EQ(restored.finishedEvent()->ownerOnly, ArchiveEvents::OwnerOnly::fixed);
    EXPECT_EQ(notKeptNote(*restored.finishedEvent()),
        " The archive did not keep permissions, so every file can be read and changed by you alone (600) "
        "and every folder opened by you alone (700). The archive was made before archives kept a record of "
        "what they held, so its content could not be proved to be what was archived.");
    // Built from the original's content without links and shared names: with the list gone,
    // nothing tells where the links pointed, so they cannot come back.
    QMap<QByteArray, QString> expected = withoutSharedNames(contentOf(before));
    expected.removeIf([](const auto& item) { return item.value().startsWith("link "); });
    EXPECT_EQ(contentOf(snapshotTree(project)), expected);
    // The second word of a snapshot entry is the octal mode, for example "700" in an entry that
    // begins with "folder".
    for (const auto& [path, item] : snapshotTree(project).asKeyValueRange())
        EXPECT_EQ(item.split(' ').at(1), item.startsWith("folder") ? "700" : "600") << path.toStdString();
    EXPECT_EQ(entriesOf(archive), QStringList { "every kind" });
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

// A drive that can only be read (mounted read-only, as a backup drive often is) cannot be probed for
// what it keeps. The archive's record says it kept every permission and link: the restore gives them back.
// A record written before the record told says nothing, and the probe cannot tell: each item keeps only
// its owner's part of the modes the copy shows (the script stays executable, the key stays 600), never
// the umask's defaults.
TEST(ReadOnlyArchiveDriveTest, GivesBackWhatTheRecordVouchesForAndNoMoreThanTheOwnersWhereItSaysNothing)
{
    // Used here as a small separate disk that is not filled: it can be mounted read-only after the
    // archive, which a folder in the home cannot.
    FullDisk drive(16 * 1024 * 1024);
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    TempHome home;
    const QString project = home.filePath("projects/every kind");
    makeEveryKindTree(project, false);
    const auto before = snapshotTree(project);
    std::optional<KeptBeside> recorded;
    ArchiveService::TransferSeams seams;
    seams.record = [&recorded](const KeptBeside& kept) { recorded = kept; };
    EventLog archived;
    ArchiveService::transfer(project, drive.path(), true, archived.sink(), seams)->wait();
    ASSERT_EQ(archived.finished(), drive.filePath("every kind")) << archived.failure().toStdString();
    // Nothing was kept beside the copy, as this drive holds modes and links, but the record has a
    // proof. The first restore needs both facts to give the shown modes back in full.
    ASSERT_TRUE(recorded && !recorded->any() && recorded->proof);
    ASSERT_TRUE(drive.makeReadOnly());

    EventLog withRecord;
    ArchiveService::transfer(
        drive.filePath("every kind"), home.filePath("with record"), false, withRecord.sink(), {}, recorded)
        ->wait();
    // The same copy is restored into another folder without the record, so the two results differ
    // through the record alone.
    EventLog withoutRecord;
    ArchiveService::transfer(
        drive.filePath("every kind"), home.filePath("without"), false, withoutRecord.sink())
        ->wait();

    ASSERT_EQ(withRecord.finished(), home.filePath("with record/every kind"))
        << withRecord.failure().toStdString();
    EXPECT_EQ(snapshotTree(home.filePath("with record/every kind")), before);
    EXPECT_EQ(notKeptNote(*withRecord.finishedEvent()), "");
    ASSERT_EQ(withoutRecord.finished(), home.filePath("without/every kind"))
        << withoutRecord.failure().toStdString();
    EXPECT_EQ(notKeptNote(*withoutRecord.finishedEvent()),
        " Nothing vouches for the permissions the archive shows, so every item kept only the owner's part of "
        "them: other users can neither read nor change anything. The archive was made before archives kept a "
        "record of what they held, so its content could not be proved to be what was archived.");
    const auto restored = snapshotTree(home.filePath("without/every kind"));
    EXPECT_EQ(contentOf(restored), contentOf(before));
    for (const auto& [path, item] : before.asKeyValueRange()) {
        if (item.startsWith("link ")) continue;
        // Masks the original's mode down to the owner's bits: 755 becomes 700 and 644 becomes 600.
        // Setuid, setgid and sticky bits lie above the mask and drop out as well.
        const uint mode = item.split(' ').at(1).toUInt(nullptr, 8) & 0700;
        EXPECT_EQ(restored.value(path).split(' ').at(1), QString::number(mode, 8)) << path.toStdString();
    }
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

namespace {

// The project of every kind, archived to a folder in the home, whose record the test keeps.
class EveryKindArchiveTest : public testing::Test {
protected:
    // Archives the project through `setMode` (chmod(2) when empty).
    void archiveThrough(const std::function<int(const char* path, mode_t mode)>& setMode = {})
    {
        ASSERT_TRUE(home.isValid());
        makeEveryKindTree(project, true);
        before = snapshotTree(project);
        ArchiveService::TransferSeams seams;
        seams.record = [this](const KeptBeside& kept) { recorded = kept; };
        seams.setMode = setMode;
        EventLog log;
        ArchiveService::transfer(project, archive, true, log.sink(), seams)->wait();
        // Asserting the path here stops a test at the archive that failed, and not later at a
        // restore of a copy that is not there.
        ASSERT_EQ(log.finished(), copy) << log.failure().toStdString();
    }

    EventLog restore()
    {
        EventLog log;
        ArchiveService::transfer(copy, home.filePath("projects"), false, log.sink(), {}, recorded)->wait();
        return log;
    }

    // Every item of the copy but its links, as `mode` gives it from the item's snapshot.
    void chmodCopy(const std::function<int(const QByteArray& path, const QString& item)>& mode) const
    {
        // The snapshot is complete before the first chmod, so a mode set on a folder cannot hinder
        // the walk through it.
        for (const auto& [path, item] : snapshotTree(copy).asKeyValueRange()) {
            // chmod follows a link and would change its target, which may lie outside the copy.
            if (item.startsWith("link ")) continue;
            // The snapshot calls the top folder ".", so that entry gets the copy's own path with
            // nothing added.
            const QByteArray full = QFile::encodeName(copy) + (path == "." ? QByteArray() : "/" + path);
            ASSERT_EQ(::chmod(full.constData(), mode_t(mode(path, item))), 0) << path.toStdString();
        }
    }

public:
    // What a row of a table puts beside the archive reads these.
    TempHome home;
    // The paths are made from `home` and from one another when the fixture is built, so the order
    // of these declarations matters: `list` needs `copy`, and `copy` needs `archive`.
    QString project = home.filePath("projects/every kind");
    QString archive = home.filePath("volume/MossgateArchive");
    QString copy = archive + "/every kind";
    QString list = KeptModes::pathFor(copy);
    QMap<QByteArray, QString> before;
    std::optional<KeptBeside> recorded;
};

// On a drive that keeps everything: the record says so, and no list is kept beside the copy.
class RecordedArchiveTest : public EveryKindArchiveTest {
protected:
    void SetUp() override
    {
        archiveThrough();
        // any() being false says that nothing had to be kept beside the copy. The tests built on
        // this fixture depend on it: a list found there later cannot be the archive's.
        ASSERT_TRUE(recorded && !recorded->any() && recorded->proof);
    }
};

// The archive as a drive that lost its modes shows it, 777 everywhere.
int showsEveryMode(const QByteArray&, const QString&)
{
    return 0777;
}

// What a restore gives an item whose mode nothing tells: 700 for a folder, else 600.
uint ownerOnlyMode(const QString& item, uint)
{
    // Goes by the item's kind and ignores its former mode, so a script that was 755 comes back as
    // 600 and has lost its execute bit.
    return item.startsWith("folder") ? 0700 : 0600;
}

uint ownerBitsOf(const QString&, uint mode)
{
    // Keeps what the owner could do: 4755 gives 700 and 600 stays 600. Unlike the fixed modes,
    // this leaves a script executable.
    return mode & 0700;
}

// What the copy on the drive shows, and what the restore must give and say.
struct ShownModesCase {
    const char* name;
    // The mode the copy is given on the drive, from an item's path and snapshot text.
    int (*shown)(const QByteArray& path, const QString& item);
    // The mode the restore has to give, worked out from the original's mode and not from the one
    // shown, so bits added on the drive do not enter into the expectation.
    uint (*given)(const QString& item, uint before);
    const char* note;
};

class ShownModesTest : public RecordedArchiveTest, public testing::WithParamInterface<ShownModesCase> { };

} // namespace

// As a record made before records kept what the archive proved, which held nothing to compare with.
TEST_P(ShownModesTest, NothingComesBackWiderThanTheOriginalOrItsOwners)
{
    // With a proof the restore would hold the changed modes against it and refuse. Taking it out
    // leads to the path where the shown modes have to be judged by themselves.
    recorded->proof.reset();
    chmodCopy(GetParam().shown);

    const EventLog restored = restore();

    ASSERT_EQ(restored.finished(), project) << restored.failure().toStdString();
    EXPECT_EQ(notKeptNote(*restored.finishedEvent()),
        GetParam().note
            + QStringLiteral(" The archive was made before archives kept a record of what they held, so its "
                             "content could not be proved to be what was archived."));
    const auto back = snapshotTree(project);
    EXPECT_EQ(contentOf(back), contentOf(before));
    for (const auto& [path, item] : before.asKeyValueRange()) {
        if (item.startsWith("link ")) continue;
        // The snapshot stores modes as octal text, so it is read in base 8 here and the expected
        // one is written back in base 8 below.
        const uint mode = GetParam().given(item, item.split(' ').at(1).toUInt(nullptr, 8));
        EXPECT_EQ(back.value(path).split(' ').at(1), QString::number(mode, 8)) << path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ShownModesTest,
    testing::Values(ShownModesCase { "a drive that shows every item 777", showsEveryMode, ownerOnlyMode,
                        " The archive did not keep permissions, so every file can be read and changed by you "
                        "alone (600) and every folder opened by you alone (700)." },
        ShownModesCase { "a setuid script and a setgid sticky folder",
            [](const QByteArray& path, const QString& item) {
                const int mode = item.split(' ').at(1).toInt(nullptr, 8);
                // 04000 is setuid, and 03000 is setgid (02000) and sticky (01000) together. run.sh
                // goes from 755 to 4755 and secrets from 700 to 3700, the numbers the note has to
                // name.
                return path == "run.sh" ? mode | 04000 : path == "secrets" ? mode | 03000 : mode;
            },
            ownerBitsOf,
            " Nothing vouches for the permissions the archive shows, so every item kept only the owner's "
            "part "
            "of them: other users can neither read nor change anything. A restore gives back no setuid or "
            "setgid bit, and a sticky bit only to a folder whose permissions it gives as archived, so these "
            "stay out: the setuid bit of run.sh (4755); the setgid bit of secrets (3700); the sticky bit of "
            "secrets (3700)." }),
    [](const auto& info) { return caseName(info.param.name); });

namespace {

// What lies beside a copy whose record says no list was kept, under the name of its list.
struct BesideCase {
    const char* name;
    // Gets the fixture itself because a row needs its paths; that is why the base class keeps
    // these members public.
    std::function<void(const EveryKindArchiveTest& archived)> put;
    bool refused;
};

class BesideTest : public RecordedArchiveTest, public testing::WithParamInterface<BesideCase> { };

} // namespace

// Only a folder can be there for a reason (a project archived under that name); anything else is not
// the program's, and the restore neither reads nor opens it.
TEST_P(BesideTest, OnlyAnotherProjectsArchiveIsLeftToItself)
{
    GetParam().put(*this);
    // Taken after the row has put its item there, so the last comparison also shows that the
    // restore did not remove or change that item.
    const auto archived = snapshotTree(archive);

    const EventLog restored = restore();

    if (GetParam().refused) {
        EXPECT_EQ(restored.failure(),
            "Something lies beside the archive under the name of a list of permissions and links, " + list
                + ", but the archive was recorded without one: it is not this program's, and the restore "
                  "does "
                  "not go on while it is there. Look at it, remove it and try again. The archived copy is "
                  "untouched.");
        EXPECT_FALSE(QFileInfo::exists(project));
    } else {
        ASSERT_EQ(restored.finished(), project) << restored.failure().toStdString();
        EXPECT_EQ(snapshotTree(project), before);
    }
    EXPECT_EQ(snapshotTree(archive), archived);
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, BesideTest,
    testing::Values(BesideCase { "a list planted that makes .env setuid and world-writable",
                        [](const EveryKindArchiveTest& archived) {
                            QMap<QByteArray, KeptModes::Entry> entries
                                = KeptModes::ofTree(archived.copy).entries();
                            // Starts from the copy's true entries and changes one, so the planted
                            // list is well formed and fits the tree. What speaks against it is the
                            // record, which says no list was kept.
                            entries[".env"].mode = 04777;
                            QFile planted(archived.list);
                            ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
                            ASSERT_TRUE(planted.write(KeptModes(entries).encode()) > 0);
                        },
                        true },
        BesideCase { "a FIFO of the list's name",
            [](const EveryKindArchiveTest& archived) {
                // Opening a FIFO for reading blocks until there is a writer, so a restore that
                // tried to read it as a list would hang here instead of failing.
                ASSERT_EQ(::mkfifo(QFile::encodeName(archived.list).constData(), 0600), 0);
            },
            true },
        BesideCase { "a project named as the list archived beside it",
            [](const EveryKindArchiveTest& archived) {
                // The project's name is the first one's with the list's ending, so its archive
                // takes exactly the path where a list would lie. It is a folder, and the restore
                // of its neighbour has to go ahead.
                const QString other = archived.home.filePath("projects/every kind.kept-modes");
                ASSERT_TRUE(QDir().mkpath(other + "/src"));
                EventLog log;
                ArchiveService::transfer(other, archived.archive, true, log.sink())->wait();
                ASSERT_EQ(log.finished(), archived.list) << log.failure().toStdString();
            },
            false }),
    [](const auto& info) { return caseName(info.param.name); });

namespace {

// A list the archive wrote, edited on the drive and sealed again as the list's own closing line allows,
// or something else put in its place.
struct EditedListCase {
    const char* name;
    // Changes the list on the drive after the archive is done; the record in the test keeps the
    // identity of the list as it was written.
    std::function<void(const QString& list)> edit;
    const char* why; // what the restore says of the list
};

// On a drive that ignores every mode, so that the list beside the copy keeps them and the record names it.
class EditedListTest : public EveryKindArchiveTest, public testing::WithParamInterface<EditedListCase> {
protected:
    void SetUp() override
    {
        // The mode setter reports success and does nothing, so the archive finds that modes are
        // not kept and writes the list that the rows then edit.
        archiveThrough([](const char*, mode_t) { return 0; });
        ASSERT_TRUE(recorded && recorded->list);
    }
};

void resealed(const QString& list, const std::function<void(QMap<QByteArray, KeptModes::Entry>&)>& edit)
{
    // Decodes the list, edits its entries and encodes them again. The result is a valid list in
    // itself, so reading it raises no complaint and the record's identity is what has to give it
    // away.
    QMap<QByteArray, KeptModes::Entry> entries = KeptModes::read(list).entries();
    edit(entries);
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.write(KeptModes(entries).encode()) > 0);
}

// The two reasons reflect two tests: a list that has grown is refused by its size, and one of the
// recorded size by its content. Which of them a row expects depends on whether its edit makes the
// list longer.
const char* const kNotTheRecordsList
    = "it is not the list the archive's record names: it was changed or replaced after the archive was made";
const char* const kLargerThanTheList = "it is larger than the list the archive wrote, so not the list";

} // namespace

TEST_P(EditedListTest, IsRefusedInWordsAndNothingIsTouched)
{
    // A real key at the place where one row's link leads, so that a restore that followed it would
    // change something the comparison below can see.
    const QString sshKey = home.filePath(".ssh/id_rsa");
    ASSERT_TRUE(QDir().mkpath(home.filePath(".ssh")));
    makeFile(sshKey, 64);
    const auto key = snapshotTree(home.filePath(".ssh"));
    GetParam().edit(list);
    // Taken after the edit: the restore has to leave the edited list as it found it, for the user
    // to look at.
    const auto archived = snapshotTree(archive);

    const EventLog restored = restore();

    EXPECT_EQ(restored.failure(),
        "Cannot read the list of permissions and links at " + list + ": " + GetParam().why
            + ". The archived copy is untouched.");
    EXPECT_TRUE(entriesOf(home.filePath("projects")).isEmpty());
    EXPECT_EQ(snapshotTree(archive), archived);
    EXPECT_EQ(snapshotTree(home.filePath(".ssh")), key);
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, EditedListTest,
    testing::Values(EditedListCase { "run.sh made setuid",
                        [](const QString& list) {
                            // 4755 takes one octal digit more than the script's 755, so the list
                            // grows by the edit and its size alone refuses it.
                            resealed(list, [](auto& entries) { entries["run.sh"].mode = 04755; });
                        },
                        kLargerThanTheList },
        EditedListCase { "a folder made setgid and world-writable",
            [](const QString& list) {
                resealed(list, [](auto& entries) { entries["secrets"].mode = 02777; });
            },
            kLargerThanTheList },
        EditedListCase { ".git/config made writable by everyone",
            [](const QString& list) {
                // 666 has as many digits as an ordinary file mode such as 644, so the list keeps
                // its length. This is the row that needs the comparison of the content.
                resealed(list, [](auto& entries) { entries[".git/config"].mode = 0666; });
            },
            kNotTheRecordsList },
        EditedListCase { "a link re-pointed at a private key",
            [](const QString& list) {
                resealed(list, [](auto& entries) { entries["latest"].linkText = "../../.ssh/id_rsa"; });
            },
            kLargerThanTheList },
        EditedListCase { "a link the copy never had",
            [](const QString& list) {
                // Gives kind, mode and link text for a name the archive did not hold. The extra
                // entry makes the list longer than the one recorded.
                resealed(list, [](auto& entries) { entries["key"] = { 'l', 0, "/root/.ssh/id_rsa" }; });
            },
            kLargerThanTheList },
        EditedListCase { "an item outside the folder",
            [](const QString& list) {
                // Joined to the target folder this name would lead out of it. The list is refused
                // by its size, before a path from it is put to use.
                resealed(list, [](auto& entries) { entries["../escaped"] = { 'f', 0644, {} }; });
            },
            kLargerThanTheList },
        EditedListCase { "a FIFO in the list's place",
            [](const QString& list) {
                ASSERT_TRUE(QFile::remove(list));
                // The kind of the item has to be settled before it is opened for reading, as a
                // FIFO without a writer would make the restore wait for ever.
                ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
            },
            "it is not a regular file, so not the list" },
        EditedListCase { "a link in the list's place",
            [](const QString& list) {
                ASSERT_TRUE(QFile::rename(list, list + ".moved"));
                // The link leads to the archive's own list, unchanged under another name. It is
                // refused all the same, because the list's place has to hold a regular file and
                // not something that points to one.
                ASSERT_TRUE(QFile::link(QFileInfo(list).fileName() + ".moved", list));
            },
            "it is not a regular file, so not the list" }),
    [](const auto& info) { return caseName(info.param.name); });
