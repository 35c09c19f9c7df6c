/*
 * Drives the archive list model through loading, recording, removing and restoring, and checks its
 * memory, its saved catalog, its messages and its signals against each other. The catalog is a
 * real file in a temporary home, while restores come from a fake that sends whatever events a test
 * hands it, and pauses run only when a test says so. Restore events and folder looks arrive
 * through the event loop, so tests wait with settle before they read the result. A second catalog
 * object on the same path plays another window, and a separate process plays one that holds the
 * lock.
 */
#include "archive/ArchivesModel.h"

#include "app/cleanup/ScanSessionFakes.h"
#include "services/ToastCenter.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/WorkerCall.h"

#include "archive/ArchiveCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <mutex>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
using namespace std::chrono_literals;
namespace Events = vellumtide::ArchiveEvents;

namespace {

// Noon on a day in January 2026, so a test orders its records with small numbers: day 9 is newer
// than day 1.
QDateTime at(int day)
{
    return QDateTime(QDate(2026, 1, day), QTime(12, 0), Qt::UTC);
}

// The copy's folder is only a name and need not exist, as the fake restore does not open it. Each
// call makes a new id, so two records with equal names are still different records.
ArchiveRecord folderRecord(const QString& name, const QString& originalPath, int day = 1, qint64 sessions = 0)
{
    return { QUuid::createUuid(), name, originalPath,
        ArchiveLocations::Folder { "/Volumes/T7/MossgateArchive/" + name }, at(day), sessions, std::nullopt,
        std::nullopt };
}

// What the relinks asked for, written down from the worker thread they run on.
struct RelinkLog {
    void add(const QString& from, const QString& to)
    {
        std::lock_guard lock(mutex);
        calls.append(from + " -> " + to);
    }
    // Returns a copy made under the lock, so the caller can read it while a worker is still adding
    // to the log.
    QStringList taken()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
    std::mutex mutex;
    QStringList calls;
};

class ArchivesModelTest : public testing::Test {
protected:
    // The returned model keeps a pointer to the fixture's toasts, and as a local of the test it is
    // gone before they are. The wait for the catalog's lock can be shortened for a test that means
    // to run it out.
    std::unique_ptr<ArchivesModel> makeModel(std::chrono::milliseconds catalogWait = 10s)
    {
        ArchivesModel::Options options {
            .catalogPath = catalogPath,
            .startRestore =
                [this](const ArchiveRecord& record, const QString& destination, ArchiveEventSink sink) {
                    return archives.starter()(record.locationDescription(), destination, std::move(sink), {});
                },
            .relink = [this](const QString& from, const QString& to) { relinks.add(from, to); },
            .delay = pauses.delay(),
            .catalogWait = catalogWait,
        };
        return std::make_unique<ArchivesModel>(&toasts, std::move(options));
    }

    // Reads the file afresh on each call, so it shows what was written and not what a model
    // remembers.
    QList<ArchiveRecord> saved() const { return ArchiveCatalog { catalogPath }.load().records; }

    // Runs `record`'s restore to its end with `events`, the pause included.
    void restoreWith(ArchivesModel& model, const ArchiveRecord& record, std::vector<ArchiveEvent> events,
        std::optional<QString> to = std::nullopt)
    {
        // Three steps in a fixed order: start the restore, wait until the events have ended its
        // progress, then run the pause that holds back the outcome. Running the pauses before
        // progress is gone would find none to run.
        model.restore(record, to);
        archives.send(events);
        ASSERT_TRUE(settle([&] { return !model.restoreProgress(); }));
        pauses.runAll();
    }

    vellumtide::test::TempHome home;
    const QString catalogPath = home.filePath(home.supportFolder() + "/archive-catalog.json");
    FakeArchive archives;
    FakeDelay pauses;
    RelinkLog relinks;
    ToastCenter toasts;
};

} // namespace

TEST_F(ArchivesModelTest, LoadsNewestFirstWithoutWritingBack)
{
    const ArchiveRecord older = folderRecord("old", "/a/old", 1);
    const ArchiveRecord newer = folderRecord("new", "/a/new", 9);
    const ArchiveRecord sameDay = folderRecord("same", "/a/same", 1);
    ArchiveCatalog { catalogPath }.save({ older, newer, sameDay });
    // Noted before the model exists, so a write during loading would show as a later time.
    const QDateTime written = QFileInfo(catalogPath).lastModified();

    const auto model = makeModel();
    // The record of day 9 comes first although it is second in the file; the two of day 1 stay as
    // they were saved.
    EXPECT_EQ(model->records(), (QList<ArchiveRecord> { newer, older, sameDay }))
        << "equal dates keep their file order";
    EXPECT_EQ(QFileInfo(catalogPath).lastModified(), written);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(ArchivesModelTest, ACatalogSetAsideAtLoadIsToldInTheAlert)
{
    // Opening a file for writing does not create its folder, so the folder is made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(catalogPath).path()));
    QFile file(catalogPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The JSON stops in the middle of a record, so it cannot be parsed.
    file.write("[{\"name\": \"half a record\"");
    file.close();

    const auto model = makeModel();
    EXPECT_TRUE(model->records().isEmpty());
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith("The archive list could not be read, so it starts empty."));
    // The message names the file the bad catalog was moved to, so its content can still be found.
    EXPECT_TRUE(model->errorMessage()->contains(catalogPath + ".unreadable-"));
}

TEST_F(ArchivesModelTest, ARecordedArchiveGoesFirstAndIsSaved)
{
    const auto model = makeModel();
    const Project first = makeProject("/code/first");
    const Project second = makeProject("/code/second");
    model->recordArchived(first, ArchiveLocations::Folder { "/Volumes/T7/MossgateArchive/first" })();
    // Set after the first project was recorded, so that one gets a count of 0 and the second gets
    // 4.
    model->sessionCount = [](const QString& path) -> qint64 { return path == "/code/second" ? 4 : 0; };
    // Connected after the first record, so the one signal expected below belongs to the second.
    QSignalSpy changed(model.get(), &ArchivesModel::changed);
    model->recordArchived(second, ArchiveLocations::Ssh { "bob", "nas", "~/MossgateArchive" })();

    EXPECT_EQ(changed.size(), 1);
    ASSERT_EQ(model->records().size(), 2);
    const ArchiveRecord& newest = model->records().constFirst();
    EXPECT_EQ(newest.name, "second");
    EXPECT_EQ(newest.originalPath, "/code/second");
    EXPECT_EQ(newest.location, ArchiveLocation(ArchiveLocations::Ssh { "bob", "nas", "~/MossgateArchive" }));
    EXPECT_EQ(newest.agentSessionCount, 4);
    EXPECT_EQ(model->records().constLast().agentSessionCount, 0) << "no count without the callback";
    EXPECT_EQ(saved(), model->records());
}

TEST_F(ArchivesModelTest, ArchivingTheSameFolderAgainKeepsTheEarlierRecord)
{
    const auto model = makeModel();
    const Project app = makeProject("/code/app");
    // The same project goes to two places, and both copies exist, so neither record may replace
    // the other.
    model->recordArchived(app, ArchiveLocations::Folder { "/x/app" })();
    model->recordArchived(app, ArchiveLocations::Folder { "/y/app" })();
    EXPECT_EQ(model->records().size(), 2);
}

TEST_F(ArchivesModelTest, RemovingSavesEvenWhenNothingWasRemoved)
{
    const ArchiveRecord kept = folderRecord("kept", "/a/kept");
    const ArchiveRecord gone = folderRecord("gone", "/a/gone");
    ArchiveCatalog { catalogPath }.save({ kept, gone });
    const auto model = makeModel();

    model->removeFromList(gone);
    EXPECT_EQ(model->records(), QList<ArchiveRecord> { kept });
    EXPECT_EQ(saved(), QList<ArchiveRecord> { kept });

    // With the file gone, only a real save can bring it back. The record removed next was never
    // listed, so this shows that the save does not depend on a match.
    ASSERT_TRUE(QFile::remove(catalogPath));
    model->removeFromList(folderRecord("never", "/a/never"));
    EXPECT_TRUE(QFileInfo::exists(catalogPath));
}

// Another window (or process) saved a record after this one loaded the list: each change here is made to
// the catalog as it is now, so that record stays, and the list shows it.
TEST_F(ArchivesModelTest, ChangesKeepTheRecordsAnotherWindowSavedMeanwhile)
{
    const ArchiveRecord kept = folderRecord("kept", "/a/kept", 1);
    const ArchiveRecord gone = folderRecord("gone", "/a/gone", 2);
    ArchiveCatalog { catalogPath }.save({ gone, kept });
    const auto model = makeModel();
    const ArchiveRecord other = folderRecord("other", "/a/other", 3);
    // Written straight to the file, so the model in memory knows nothing of this record until its
    // next change.
    ArchiveCatalog { catalogPath }.update(
        [&other](QList<ArchiveRecord>& records) { records.prepend(other); });

    model->removeFromList(gone);
    // The removal is applied to the file's three records, other, gone and kept, which leaves other
    // and kept.
    EXPECT_EQ(saved(), (QList<ArchiveRecord> { other, kept }));
    EXPECT_EQ(model->records(), (QList<ArchiveRecord> { other, kept }));

    // Now the other window drops its record while the model still holds it. Recording app must not
    // write it back, so the file ends with app and kept.
    ArchiveCatalog { catalogPath }.update([&other](QList<ArchiveRecord>& records) {
        records.removeIf([&other](const ArchiveRecord& record) { return record.id == other.id; });
    });
    model->recordArchived(makeProject("/code/app"), ArchiveLocations::Folder { "/x/app" })();
    ASSERT_EQ(saved().size(), 2);
    EXPECT_EQ(saved().constFirst().name, "app");
    EXPECT_EQ(saved().constLast(), kept);
    EXPECT_EQ(model->records(), saved());
}

TEST_F(ArchivesModelTest, AFailedSaveKeepsTheListAndSaysSo)
{
    const ArchiveRecord kept = folderRecord("kept", "/a/kept");
    const ArchiveRecord gone = folderRecord("gone", "/a/gone");
    ArchiveCatalog { catalogPath }.save({ kept, gone });
    const auto model = makeModel();
    // A file where the catalog's folder should be.
    ASSERT_TRUE(QDir(QFileInfo(catalogPath).path()).removeRecursively());
    // With a plain file in the folder's place, the folder cannot be made again, so the save fails
    // whatever rights the test runs with.
    ASSERT_FALSE(home.writeFile(home.supportFolder()).isEmpty());

    // No other process holds the lock, so the failure is already known when the call returns and
    // needs no wait.
    model->removeFromList(gone);
    EXPECT_EQ(model->records(), QList<ArchiveRecord> { kept });
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith("Could not save the archive list ("));
    EXPECT_TRUE(model->errorMessage()->endsWith(". Nothing was changed."));
}

// An archive that cannot be written down does not go on, so the list must not claim it either.
TEST_F(ArchivesModelTest, AnArchiveThatCannotBeSavedIsRefusedAndNotListed)
{
    const ArchiveRecord kept = folderRecord("kept", "/a/kept");
    ArchiveCatalog { catalogPath }.save({ kept });
    const auto model = makeModel();
    // Watches from before the attempt, since a refused record must not even announce a change.
    QSignalSpy changed(model.get(), &ArchivesModel::changed);
    ASSERT_TRUE(QFile::remove(catalogPath));
    ASSERT_TRUE(QDir().mkpath(catalogPath)); // a folder where the new file should go

    // The exception is how the archive run learns that it must stop before it touches the
    // original.
    EXPECT_THROW(
        model->recordArchived(makeProject("/code/app"), ArchiveLocations::Folder { "/x/app" })(), Error);
    EXPECT_EQ(model->records(), QList<ArchiveRecord> { kept });
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(model->errorMessage(), std::nullopt) << "the archive's own failure says it";
}

// Another process holds the catalog's lock (stopped, or on a slow network home): the window goes on
// answering while a change waits for the lock on another thread, and says in words what became of it
// once the wait is over; an archive's record step waits on the run's thread and is refused in the same
// words, so that its original stays.
TEST_F(ArchivesModelTest, AListLockedByAnotherProcessKeepsTheWindowAnsweringAndIsSaidInWords)
{
    const ArchiveRecord kept = folderRecord("kept", "/a/kept");
    const ArchiveRecord gone = folderRecord("gone", "/a/gone");
    ArchiveCatalog { catalogPath }.save({ kept, gone });
    // A short wait for the lock keeps the test quick, yet leaves time to see that the call returns
    // before the wait is over.
    const auto model = makeModel(300ms);
    QProcess holder;
    // Holds the lock until its input ends.
    holder.start("/usr/bin/flock", { "-o", catalogPath + ".lock", "-c", "echo held; exec cat" });
    // The word is printed once the lock is taken, so reading it makes sure that the change below
    // really meets a held lock.
    ASSERT_TRUE(holder.waitForReadyRead(30'000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readLine().trimmed(), "held");
    // Counts timer ticks, which happen only while the event loop turns. More than none by the time
    // the message appears means that the window kept answering.
    int turns = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&turns] { ++turns; });
    ticking.start(1);
    const QString words = "Another Mossgate Dadov process is updating the archive list, so it was not saved. "
                          "Nothing was changed; try again in a moment.";

    model->removeFromList(gone);

    EXPECT_EQ(model->records(), QList<ArchiveRecord> { kept }) << "shown at once";
    EXPECT_EQ(model->errorMessage(), std::nullopt) << "the window did not wait for the lock";
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->errorMessage().has_value(); }, 30'000));
    EXPECT_GT(turns, 0);
    EXPECT_EQ(model->errorMessage(), words);
    // The removal is shown in the list but did not reach the file, which still holds both records.
    EXPECT_EQ(saved(), (QList<ArchiveRecord> { kept, gone }));
    // Run from a worker, as an archive would run it, because this step waits for the lock on the
    // thread that calls it.
    EXPECT_EQ(vellumtide::test::callFromWorker(
                  model->recordArchived(makeProject("/code/app"), ArchiveLocations::Folder { "/x/app" })),
        words);
    EXPECT_EQ(saved(), (QList<ArchiveRecord> { kept, gone }));

    // Ends the input of cat, so it exits, and flock with it, which frees the lock.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30'000));
    model->recordArchived(makeProject("/code/app"), ArchiveLocations::Folder { "/x/app" })();
    ASSERT_EQ(saved().size(), 3) << "a free lock is taken at once";
    EXPECT_EQ(saved().constFirst().name, "app");
}

TEST_F(ArchivesModelTest, ARestoreShowsItsProgressAndRunsOneAtATime)
{
    const ArchiveRecord app = folderRecord("app", "/code/app");
    ArchiveCatalog { catalogPath }.save({ app });
    const auto model = makeModel();

    model->restore(app);
    // Asked for while the first restore still runs, so it is ignored: one start is noted, and its
    // destination is "/code", not "/elsewhere".
    model->restore(app, "/elsewhere");
    ASSERT_EQ(archives.starts.size(), 1u);
    EXPECT_EQ(archives.starts.back().folder, "/Volumes/T7/MossgateArchive/app");
    EXPECT_EQ(archives.starts.back().destination, "/code") << "the folder that held the project";
    ASSERT_TRUE(model->restoreProgress());
    EXPECT_EQ(model->restoreProgress()->projectName, "app");
    // The total is unknown until the first progress event, so it starts at zero and whoever shows
    // a fraction must allow for that.
    EXPECT_EQ(model->restoreProgress()->totalBytes, 0);

    archives.send({ Events::Progress { 5, 10, "src/a.c" } });
    // Events are delivered through the event loop, so the new numbers are not there right after
    // the send.
    ASSERT_TRUE(settle([&] { return model->restoreProgress()->copiedBytes == 5; }));
    EXPECT_EQ(model->restoreProgress()->currentPath, "src/a.c");
    archives.send({ Events::Verifying {} });
    ASSERT_TRUE(settle([&] { return model->restoreProgress()->isVerifying; }));
}

TEST_F(ArchivesModelTest, AFailureBeatsAFinishAndChangesNothing)
{
    const ArchiveRecord app = folderRecord("app", "/code/app", 1, 3);
    ArchiveCatalog { catalogPath }.save({ app });
    const auto model = makeModel();
    bool filesystemChanged = false;
    model->onFilesystemChanged = [&] {
        filesystemChanged = true;
        return QFuture<void>();
    };

    // Both endings arrive in one batch, the finish first. The failure must win, or the record
    // would be marked as restored and its history moved for a copy that is not good.
    restoreWith(*model, app, { Events::Finished { "/code/app" }, Events::Failed { "disk full" } });
    EXPECT_EQ(model->restoreFailure(), "Restoring app failed: disk full");
    EXPECT_EQ(model->records(), QList<ArchiveRecord> { app });
    EXPECT_EQ(toasts.current(), std::nullopt);
    EXPECT_FALSE(filesystemChanged);
}

TEST_F(ArchivesModelTest, TheOutcomeWaitsForTheSheetToClose)
{
    const ArchiveRecord app = folderRecord("app", "/code/app");
    ArchiveCatalog { catalogPath }.save({ app });
    const auto model = makeModel();
    model->restore(app);
    archives.send({ Events::Failed { "gone" } });
    ASSERT_TRUE(settle([&] { return !model->restoreProgress(); }));
    // Progress is already gone here while the failure is still held back, so the sheet can close
    // before an alert opens.
    EXPECT_EQ(model->restoreFailure(), std::nullopt) << "not before the pause";
    // Exactly one pause was waiting, and it asked for 350 milliseconds. The fake adds that up
    // without really waiting.
    EXPECT_EQ(pauses.runAll(), 1);
    EXPECT_EQ(pauses.elapsed, 350ms);
    EXPECT_EQ(model->restoreFailure(), "Restoring app failed: gone");
}

TEST_F(ArchivesModelTest, CancellingShowsNothingAndKeepsTheRecord)
{
    ArchiveRecord app = folderRecord("app", "/code/app");
    // Marks of an earlier restore, so the test would notice if cancelling cleared or replaced
    // them.
    app.restoredAt = at(3);
    app.restoredPath = "/earlier/app";
    ArchiveCatalog { catalogPath }.save({ app });
    const auto model = makeModel();

    model->restore(app);
    model->cancelRestore();
    EXPECT_TRUE(archives.starts.back().run->cancelled);
    // Cleared within the call itself, without a turn of the event loop.
    EXPECT_EQ(model->restoreProgress(), std::nullopt);
    // A finish that comes after the cancel belongs to a run nobody waits for any more, so it must
    // neither mark the record nor show a toast.
    archives.send({ Events::Finished { "/code/app" } });
    QCoreApplication::processEvents();
    pauses.runAll();
    EXPECT_EQ(model->records(), QList<ArchiveRecord> { app });
    EXPECT_EQ(toasts.current(), std::nullopt);
    EXPECT_EQ(model->restoreFailure(), std::nullopt);
}

TEST_F(ArchivesModelTest, AModelGoneMidRestoreIsNotTouched)
{
    const ArchiveRecord app = folderRecord("app", "/code/app");
    auto model = makeModel();
    model->restore(app);
    // Destroying the model has to cancel its run. The event sent next then finds no model, and it
    // must be dropped without starting a pause.
    model.reset();
    EXPECT_TRUE(archives.starts.back().run->cancelled);
    archives.send({ Events::Finished { "/code/app" } });
    QCoreApplication::processEvents();
    EXPECT_EQ(pauses.runAll(), 0);
    EXPECT_EQ(toasts.current(), std::nullopt);
}

struct RestoreCase {
    const char* name;
    const char* originalPath;
    // Empty restores to the folder that held the project; otherwise it names the folder the
    // project goes into.
    std::optional<const char*> to;
    const char* restoredPath;
    qint64 sessions;
    // Whether the agent history is expected to be moved from the original path to the restored
    // one.
    bool relinked;
    const char* toast; // "~" stands for the test's home
    bool liveAtOriginal = false; // a project lives at the original path again
    bool permissionsKept = true; // as the drive restored onto kept them
    const char* notice = ""; // what stays across the window until read; empty for none
};

class ArchivesModelRestoreTest : public ArchivesModelTest,
                                 public testing::WithParamInterface<RestoreCase> { };

TEST_P(ArchivesModelRestoreTest, MarksTheRecordRelinksOnlyAMovedPathAndSaysSo)
{
    const RestoreCase& row = GetParam();
    const QString originalPath = QString(row.originalPath).replace("~", home.path());
    const QString restoredPath = QString(row.restoredPath).replace("~", home.path());
    const ArchiveRecord record = folderRecord("app", originalPath, 1, row.sessions);
    ArchiveCatalog { catalogPath }.save({ record });
    // Only this case makes the original folder, since its mere existence is what counts as a
    // project living there again.
    if (row.liveAtOriginal) {
        ASSERT_TRUE(QDir().mkpath(originalPath));
    }
    const auto model = makeModel();
    int filesystemChanges = 0;
    model->onFilesystemChanged = [&] {
        ++filesystemChanges;
        return QFuture<void>();
    };

    restoreWith(*model, record,
        { Events::Verifying {}, Events::Finished { restoredPath, row.permissionsKept } },
        row.to ? std::optional(QString(*row.to).replace("~", home.path())) : std::nullopt);
    // The relink runs on a worker thread, so the toast may come some time after the pause has
    // ended.
    ASSERT_TRUE(settle([&] { return toasts.current().has_value(); }));
    // Relinking the wrong path would take history away from a project, so the expected list is
    // exact: one pair of paths, or nothing.
    EXPECT_EQ(relinks.taken(),
        row.relinked ? QStringList { originalPath + " -> " + restoredPath } : QStringList {});
    // Compared as written in the table, without putting the home path in, because the message
    // itself shortens the home folder to a tilde.
    EXPECT_EQ(toasts.current()->message, row.toast);
    EXPECT_EQ(toasts.current()->style, ToastCenter::Toast::Style::success);
    // Looks at the first character: an empty text means that no notice is expected.
    EXPECT_EQ(toasts.notices(), *row.notice ? QStringList { row.notice } : QStringList {});
    ASSERT_EQ(model->records().size(), 1);
    // The path is kept just as the restore reported it, so "/srv/code/./app/" stays that way in
    // the record while the toast shows "/srv/code/app".
    EXPECT_EQ(model->records().constFirst().restoredPath, restoredPath);
    ASSERT_TRUE(model->records().constFirst().restoredAt);
    EXPECT_LT(model->records().constFirst().restoredAt->secsTo(QDateTime::currentDateTimeUtc()), 60);
    EXPECT_EQ(saved(), model->records());
    EXPECT_EQ(filesystemChanges, 1);
}

// In the plain cases, "~/Old" as the target gives "~/Old/app", which differs from "~/Code/app", so
// the history is relinked. This happens with no counted sessions too, though the toast then leaves
// the history out. A project at the original path keeps its history, and a path that differs only
// in spelling counts as the same place.
INSTANTIATE_TEST_SUITE_P(Restores, ArchivesModelRestoreTest,
    testing::Values(RestoreCase { "back in place with sessions", "~/Code/app", std::nullopt, "~/Code/app", 2,
                        false, "Restored app to ~/Code/app. Its agent history is attached again." },
        RestoreCase { "elsewhere with sessions", "~/Code/app", "~/Old", "~/Old/app", 1, true,
            "Restored app to ~/Old/app. Its agent history was relinked there." },
        RestoreCase { "elsewhere without sessions", "~/Code/app", "~/Old", "~/Old/app", 0, true,
            "Restored app to ~/Old/app." },
        RestoreCase { "elsewhere while a project lives at the original path", "~/Code/app", "~/Old",
            "~/Old/app", 2, false,
            "Restored app to ~/Old/app. Its agent history stays with the project at ~/Code/app.", true },
        RestoreCase { "same path spelled with a trailing slash and dot", "/srv/code/app", std::nullopt,
            "/srv/code/./app/", 3, false,
            "Restored app to /srv/code/app. Its agent history is attached again." },
        RestoreCase { "onto a drive that cannot keep permissions", "~/Code/app", "/media/stick",
            "/media/stick/app", 1, true,
            "Restored app to /media/stick/app. Its agent history was relinked there.", false, false,
            "app, restored to /media/stick/app: Permissions were not kept on this drive." }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST_F(ArchivesModelTest, ARecordRemovedDuringTheRestoreIsNotWrittenBack)
{
    const ArchiveRecord app = folderRecord("app", "/code/app");
    ArchiveCatalog { catalogPath }.save({ app });
    const auto model = makeModel();
    model->restore(app, "/new");
    // The record goes while its copy is still being restored. When the finish arrives there is
    // nothing left to mark, and the model must not add it again.
    model->removeFromList(app);
    archives.send({ Events::Finished { "/new/app" } });
    ASSERT_TRUE(settle([&] { return !model->restoreProgress(); }));
    pauses.runAll();
    ASSERT_TRUE(settle([&] { return toasts.current().has_value(); }));
    EXPECT_TRUE(model->records().isEmpty());
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_EQ(relinks.taken(), QStringList { "/code/app -> /new/app" }) << "the history still follows";
}

TEST_F(ArchivesModelTest, LooksAtEachRecordsFoldersOffTheMainThread)
{
    const QString copy = home.makeDir("Drive/MossgateArchive/app");
    const QString original = home.makeDir("Code/web");
    ArchiveRecord present = folderRecord("app", home.filePath("Code/app"));
    present.location = ArchiveLocations::Folder { copy };
    ArchiveRecord missing = folderRecord("web", original);
    missing.location = ArchiveLocations::Folder { home.filePath("Unplugged/web") };
    ArchiveRecord server = folderRecord("api", home.filePath("Code/api"));
    server.location = ArchiveLocations::Ssh { "bob", "nas", "~/MossgateArchive" };
    ArchiveCatalog { catalogPath }.save({ present, missing, server });
    const auto model = makeModel();
    EXPECT_TRUE(model->recordStates().isEmpty()) << "nothing is looked at while loading";

    model->refreshRecordStates();
    // A second request while the first look may still be running must do no harm: the states still
    // come to one per record.
    model->refreshRecordStates();
    ASSERT_TRUE(settle([&] { return model->recordStates().size() == 3; }));
    using State = ArchivesModel::RecordState;
    // The first value tells whether the copy can be reached, the second whether something is at
    // the original path. For a server the first stays empty, since no look at the local disk can
    // answer it.
    EXPECT_EQ(model->recordStates().value(present.id), (State { true, false }));
    EXPECT_EQ(model->recordStates().value(missing.id), (State { false, true }));
    EXPECT_EQ(model->recordStates().value(server.id), (State { std::nullopt, false }));
}

struct AbbreviationCase {
    const char* path; // "~" stands for the home folder
    const char* shown;
};

class AbbreviatedPathTest : public testing::TestWithParam<AbbreviationCase> { };

TEST_P(AbbreviatedPathTest, WritesTheHomeFolderAsATilde)
{
    // The home folder is handed over as an argument, so the result does not depend on who runs the
    // test.
    const QString home = "/home/bob";
    EXPECT_EQ(abbreviatedPath(QString(GetParam().path).replace("~", home), home), GetParam().shown);
}

// The home folder alone stays written out, and "/home/bobby" is not mistaken for a place inside
// "/home/bob". The path with dots is cleaned first: "/home/bob/Code/../Work/./app/" becomes
// "/home/bob/Work/app" and then "~/Work/app".
INSTANTIATE_TEST_SUITE_P(Paths, AbbreviatedPathTest,
    testing::Values(AbbreviationCase { "~/Code", "~/Code" }, AbbreviationCase { "~", "/home/bob" },
        AbbreviationCase { "/home/bobby/Code", "/home/bobby/Code" },
        AbbreviationCase { "~/Code/../Work/./app/", "~/Work/app" }, AbbreviationCase { "/tmp/x", "/tmp/x" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.path); });

// The sidebar and the overview read one count and one sentence: a restored record is not archived any more.
TEST_F(ArchivesModelTest, TheSummaryCountsWhatIsStillArchivedAndWhatWasRestored)
{
    // A part that is zero is left out of the sentence, unless both are zero, which has words of
    // its own.
    const struct {
        int archived;
        int restored;
        const char* summary;
    } cases[] = { { 0, 0, "Nothing archived yet" }, { 1, 0, "1 project" }, { 0, 2, "2 restored" },
        { 2, 1, "2 projects, 1 restored" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        QList<ArchiveRecord> records;
        for (int i = 0; i < c.archived + c.restored; ++i) {
            records << folderRecord(QStringLiteral("app%1").arg(i), QStringLiteral("/code/app%1").arg(i));
            // The first records stay archived and the rest get a restore date: with 2 and 1, app0
            // and app1 count as archived and app2 as restored.
            if (i >= c.archived) records.last().restoredAt = at(2);
        }
        ArchiveCatalog { catalogPath }.save(records);
        // A new model for each case, because the list it starts from is the one in the catalog
        // when it is built.
        const auto model = makeModel();
        EXPECT_EQ(model->stillArchivedCount(), c.archived);
        EXPECT_EQ(model->summary(), c.summary);
    }
}
