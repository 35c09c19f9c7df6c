// A real restore from a drive that stops answering while it copies, in the real window: closing it still
// asks, stopping closes the window at once (nothing waits on the drive), and once the drive answers again
// the partial copy is gone and the project is still archived.
#include "archive/ArchiveCloseGuard.h"

#include "app/archive/StopRunQuestion.h"
#include "app/shell/ShellFixture.h"
#include "archive/ArchivesModel.h"
#include "shell/MainSplitView.h"
#include "support/PatientBounds.h"
#include "support/StoppedFuseDrive.h"
#include "support/WidgetTesting.h"
#include "widgets/LineLabel.h"

#include "archive/ArchiveCatalog.h"
#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/CopiesInProgress.h"

#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <mutex>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// Archives a real project onto a drive that can be made to stop answering, then opens the window
// with a restore that stops this drive at its first report of progress. The base fixture supplies
// home and models, which exist before the members below are initialised from them.
class StalledRestoreTest : public ShellFixture {
protected:
    void SetUp() override
    {
        if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
        // Past the copy's first report of progress, which comes every 8 MB.
        for (const char* name : { "a.bin", "b.bin", "c.bin" })
            home.writeFile(QStringLiteral("Code/app/") + name, QByteArray(6 * 1024 * 1024, *name));
        archiveForReal();
        // A failed ASSERT in archiveForReal leaves only that function, so SetUp has to look for it
        // and stop by itself.
        if (HasFatalFailure()) return;
        models = makeModels(AgentsModel::standardIndexLoader(),
            ArchivesModel::Options { .catalogPath = catalog,
                .startRestore =
                    [this](const vellumtide::ArchiveRecord& record, const QString& destination,
                        vellumtide::ArchiveEventSink sink) {
                        // std::get throws if the location is not a folder; the record made in
                        // archiveForReal always holds one.
                        return vellumtide::ArchiveService::restore(
                            std::get<vellumtide::ArchiveLocations::Folder>(record.location).path, destination,
                            [this, sink = std::move(sink)](const vellumtide::ArchiveEvent& event) {
                                // The drive stops while the copy reads from it, once it has told its first
                                // bytes.
                                if (std::holds_alternative<vellumtide::ArchiveEvents::Progress>(event)
                                    && !stopping.exchange(true)) {
                                    // The exchange lets only the first report get here. The result
                                    // is stored before stopped is set, so a test that has seen
                                    // stopped can read stoppedMidWay. The project is 18 MB, so at
                                    // a first report after 8 MB more than half is still to be
                                    // read.
                                    stoppedMidWay = drive.stopAfterWriting(QStringLiteral("stall"), "x");
                                    stopped = true;
                                }
                                // Passed on after the drive has stopped, so the window gets to
                                // show copied bytes while the drive is already silent.
                                sink(event);
                            },
                            record.keptBeside, record.id);
                    },
                .relink = {},
                .delay = pauses.delay() });
        view = std::make_unique<MainSplitView>(*models, [] {});
        view->resize(1200, 760);
        view->show();
        // Comes last because it needs the session, the archives and the window.
        new ArchiveCloseGuard(models->session(), models->archives(), view.get());
    }

    // Archives ~/Code/app onto the drive as the application does, and lists it.
    void archiveForReal()
    {
        // Events may arrive on another thread than the one that waits, hence the lock around last.
        std::mutex mutex;
        std::optional<vellumtide::ArchiveEvent> last;
        std::optional<vellumtide::KeptBeside> kept;
        vellumtide::ArchiveService::TransferSeams seams;
        // Catches what the transfer reports as kept beside the copy. It goes into the record, and
        // the restore hands it back to the service.
        seams.record = [&kept](const vellumtide::KeptBeside& beside) { kept = beside; };
        // The wait at the end keeps this function, and the locals the callbacks refer to, alive
        // until the transfer is over; after it, last is read without the lock.
        vellumtide::ArchiveService::transfer(
            original, drive.path(), true,
            [&](const vellumtide::ArchiveEvent& event) {
                const std::lock_guard lock(mutex);
                last = event;
            },
            seams)
            ->wait();
        ASSERT_TRUE(last && std::holds_alternative<vellumtide::ArchiveEvents::Finished>(*last));
        // The original must be gone, or the check at the end that nothing was put back would mean
        // nothing.
        ASSERT_FALSE(QFileInfo::exists(original));
        record = { QUuid::createUuid(), QStringLiteral("app"), original,
            vellumtide::ArchiveLocations::Folder { drive.path() + QStringLiteral("/app") },
            QDateTime::currentDateTimeUtc(), 0, std::nullopt, std::nullopt, kept };
        vellumtide::ArchiveCatalog { catalog }.save({ record });
    }

    QMessageBox* question() const { return stopRunQuestion(*view); }

    QStringList partialCopies() const
    {
        // Partial copies have names that begin with a dot, which entryList leaves out unless
        // Hidden is asked for.
        return QDir(home.filePath(QStringLiteral("Code")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .filter(QStringLiteral(".partial-"));
    }

    vellumtide::test::StoppedFuseDrive drive;
    const QString original = home.filePath(QStringLiteral("Code/app"));
    const QString catalog = home.filePath(home.supportFolder() + QStringLiteral("/archive-catalog.json"));
    vellumtide::ArchiveRecord record;
    // Set from the restore's event callback and read by the test, so they are atomic: stopping
    // claims the one stop, stopped says the attempt is over, and stoppedMidWay whether it worked.
    std::atomic<bool> stopping = false;
    std::atomic<bool> stopped = false;
    std::atomic<bool> stoppedMidWay = false;
    // Declared last and so destroyed first, while the models it refers to are still there in the
    // base fixture.
    std::unique_ptr<MainSplitView> view;
};

} // namespace

TEST_F(StalledRestoreTest, StoppingClosesTheWindowWhileTheDriveIsSilentAndLeavesNoPartialCopy)
{
    // Reads the catalog that SetUp saved, so that the model lists the project before it is
    // restored.
    models->archives().reload();
    models->archives().restore(record);
    ASSERT_TRUE(QTest::qWaitFor([this] { return stopped.load(); }, int(kPatientSeconds * 1000)));
    ASSERT_TRUE(stoppedMidWay) << drive.skipReason().toStdString();
    auto* sheet = view->findChild<QDialog*>(QStringLiteral("restoreSheet"));
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(child<LineLabel>(*sheet, "transferTitle")->text(), "Restoring app");
    // The drive's stop can be seen before the progress reaches the model, so this waits for the
    // bytes to show.
    ASSERT_TRUE(settle([this] {
        const std::optional<ArchiveProgress>& progress = models->archives().restoreProgress();
        return progress && progress->copiedBytes > 0;
    }));
    saveScreenshot(*sheet, QStringLiteral("restore-sheet-copying"));

    // The close is turned down for now: it returns at once with the question open and the window
    // still visible.
    view->close();
    QMessageBox* asked = question();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->text(), "Stop restoring app?");
    EXPECT_TRUE(view->isVisible());
    saveScreenshot(*asked, QStringLiteral("stop-restoring-question"));
    asked->findChild<QPushButton*>(QStringLiteral("stopRunButton"))->click();

    EXPECT_TRUE(settle([this] { return !view->isVisible(); })) << "the window waits on a silent drive";
    // Checked before goOn, this proves that the window closed during the silence and not because
    // the drive had come back.
    EXPECT_TRUE(drive.isStopped());
    EXPECT_FALSE(models->archives().restoreProgress());

    // A read held up by the drive can return only now, which lets the copy end and clear up. The
    // folder and the record are both awaited, since they need not vanish at the same moment.
    drive.goOn();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return partialCopies().isEmpty() && vellumtide::CopiesInProgress().copies().isEmpty(); },
        int(kPatientSeconds * 1000)))
        << partialCopies().join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(original));
    // Loaded afresh from disk, so it shows what a later start would find and not what the model
    // holds.
    const QList<vellumtide::ArchiveRecord> listed = vellumtide::ArchiveCatalog { catalog }.load().records;
    ASSERT_EQ(listed.size(), 1);
    EXPECT_FALSE(listed.first().restoredAt) << "a stopped restore leaves the project archived";
    // Asked only after goOn, as a look at a silent drive could block the test.
    EXPECT_TRUE(QFileInfo::exists(drive.path() + QStringLiteral("/app/a.bin")));
}
