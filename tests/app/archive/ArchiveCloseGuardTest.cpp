#include "archive/ArchiveCloseGuard.h"

#include "app/archive/StopRunQuestion.h"
#include "app/shell/ShellFixture.h"
#include "archive/ArchivesModel.h"
#include "shell/MainSplitView.h"
#include "support/TestNames.h"
#include "support/WidgetTesting.h"
#include "widgets/LineLabel.h"

#include "archive/ArchiveCatalog.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// A run that moves a project, and what its sheet and the question say of it.
struct RunCase {
    const char* name;
    bool restore;
    const char* sheet;
    const char* title; // the sheet's, and the question's window title
    const char* question;
    const char* keep;
};

const RunCase kRunCases[] = {
    { "an archive", false, "archiveSheet", "Archiving %1", "Stop archiving %1?", "Keep Archiving" },
    { "a restore", true, "restoreSheet", "Restoring %1", "Stop restoring %1?", "Keep Restoring" },
};

// How the user tries to leave while the run copies, and what the question offers.
struct LeavingCase {
    const char* name;
    std::function<void(QWidget* window, QWidget* sheet)> leave;
    const char* stop; // the question's button that stops the run
    bool windowCloses; // once the run has stopped
};

void sendQuit(QWidget*, QWidget*)
{
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
}

const LeavingCase kLeavingCases[] = {
    { "the window's close button", [](QWidget* window, QWidget*) { window->close(); }, "Stop and Close",
        true },
    { "the application's Quit", sendQuit, "Stop and Quit", false },
    { "Ctrl+Q in the sheet",
        [](QWidget*, QWidget* sheet) {
            sheet->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
        },
        "Stop and Quit", false },
};

// The window over a scanned folder, with its guard, and restores that the fake archive runs.
class ArchiveCloseGuardTest : public ShellFixture,
                              public testing::WithParamInterface<std::tuple<RunCase, LeavingCase>> {
protected:
    void SetUp() override
    {
        models = makeModels(AgentsModel::standardIndexLoader(),
            ArchivesModel::Options { .catalogPath = catalog,
                .startRestore =
                    [this](const vellumtide::ArchiveRecord& record, const QString& destination,
                        vellumtide::ArchiveEventSink sink) {
                        return archives.starter()(
                            record.locationDescription(), destination, std::move(sink), {});
                    },
                .relink = {},
                .delay = pauses.delay() });
        const QString root = folder(QStringLiteral("Code"));
        models->session().startScan(root);
        finishScan(ProjectsFixture(root).events());
        view = std::make_unique<MainSplitView>(*models, [] {});
        view->resize(1200, 760);
        view->show();
        new ArchiveCloseGuard(models->session(), models->archives(), view.get());
    }

    const RunCase& run() const { return std::get<0>(GetParam()); }
    const LeavingCase& leaving() const { return std::get<1>(GetParam()); }

    // Starts the run of the case, and gives its sheet.
    QDialog* start(const RunCase& run)
    {
        const vellumtide::Project project = models->session().projects().constFirst();
        name = project.name;
        const QString copy = home.makeDir("Backup/" + name);
        if (run.restore) {
            const vellumtide::ArchiveRecord record { QUuid::createUuid(), name, home.filePath("Gone/" + name),
                vellumtide::ArchiveLocations::Folder { copy }, QDateTime::currentDateTimeUtc(), 0,
                std::nullopt, std::nullopt };
            vellumtide::ArchiveCatalog { catalog }.save({ record });
            models->archives().reload();
            models->archives().restore(record);
        } else {
            models->session().trackArchive(project, archives.stream(project.url, home.filePath("Backup")),
                vellumtide::ArchiveLocations::Folder { copy });
        }
        return view->findChild<QDialog*>(run.sheet);
    }

    bool runs(const RunCase& run) const
    {
        return run.restore ? models->archives().restoreProgress().has_value()
                           : models->session().archiveProgress().has_value();
    }

    QMessageBox* question() const { return stopRunQuestion(*view); }

    const QString catalog = home.filePath(home.supportFolder() + "/archive-catalog.json");
    std::unique_ptr<MainSplitView> view;
    QString name;
};

std::string caseOf(const testing::TestParamInfo<std::tuple<RunCase, LeavingCase>>& info)
{
    return vellumtide::test::caseName(
        std::string(std::get<0>(info.param).name) + " by " + std::get<1>(info.param).name);
}

} // namespace

// Leaving while the copy runs asks first: keeping on changes nothing; stopping cancels the run and
// leaves once it has ended. The sheet blocks no window, so that the window's close button and the
// application's Quit reach the guard at all (Qt drops the close of a window a modal dialog blocks).
TEST_P(ArchiveCloseGuardTest, LeavingWhileACopyRunsAsksWhetherToStopIt)
{
    QDialog* sheet = start(run());
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(child<LineLabel>(*sheet, "transferTitle")->text(), QString(run().title).arg(name));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    sheet->reject();
    EXPECT_TRUE(sheet->isVisible()) << "only the end of the run closes it";

    leaving().leave(view.get(), sheet);
    QMessageBox* asked = question();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->windowTitle(), QString(run().title).arg(name));
    EXPECT_EQ(asked->text(), QString(run().question).arg(name));
    EXPECT_EQ(asked->parentWidget(), sheet);
    auto* keep = asked->findChild<QPushButton*>(QStringLiteral("keepRunningButton"));
    EXPECT_EQ(keep->text(), run().keep);
    keep->click();
    EXPECT_TRUE(runs(run()));
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(archives.starts.back().run->cancelled);

    leaving().leave(view.get(), sheet);
    asked = question();
    ASSERT_TRUE(asked);
    auto* stop = asked->findChild<QPushButton*>(QStringLiteral("stopRunButton"));
    EXPECT_EQ(stop->text(), leaving().stop);
    stop->click();

    EXPECT_TRUE(archives.starts.back().run->cancelled);
    EXPECT_FALSE(runs(run()));
    EXPECT_TRUE(settle([this] { return view->isVisible() != leaving().windowCloses; }));
    EXPECT_TRUE(settle([this] { return !view->findChild<QDialog*>(run().sheet); }));
}

INSTANTIATE_TEST_SUITE_P(Ways, ArchiveCloseGuardTest,
    testing::Combine(testing::ValuesIn(kRunCases), testing::ValuesIn(kLeavingCases)), caseOf);

// The restore's sheet is the window's: it says what is restored and that the archived copy is never
// touched, and its Cancel stops the restore.
TEST_F(ArchiveCloseGuardTest, TheRestoreSheetShowsTheRestoreAndCancelsIt)
{
    QDialog* sheet = start(kRunCases[1]);
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(child<LineLabel>(*sheet, "transferTitle")->text(), "Restoring " + name);
    EXPECT_EQ(child<LineLabel>(*sheet, "transferFootnote")->text(), "The archived copy is never touched.");
    saveScreenshot(*sheet, "restore-sheet-preparing");

    child<QPushButton>(*sheet, "cancelTransferButton")->click();
    EXPECT_TRUE(archives.starts.back().run->cancelled);
    EXPECT_TRUE(settle([this] { return !view->findChild<QDialog*>("restoreSheet"); }));
    EXPECT_TRUE(view->isVisible());
}

// A stop that comes as the copy takes its name is too late: the run goes on to its end, and the window
// closes once it has.
TEST_F(ArchiveCloseGuardTest, ARestoreStoppedTooLateEndsBeforeTheWindowCloses)
{
    start(kRunCases[1]);
    archives.starts.back().run->committed = true;
    view->close();
    QMessageBox* asked = question();
    ASSERT_TRUE(asked);
    asked->findChild<QPushButton*>(QStringLiteral("stopRunButton"))->click();
    EXPECT_FALSE(archives.starts.back().run->cancelled);
    EXPECT_TRUE(runs(kRunCases[1]));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->isVisible());

    archives.starts.back().sink(vellumtide::ArchiveEvents::Failed { QStringLiteral("disk full") });
    EXPECT_TRUE(settle([this] { return !view->isVisible(); }));
}

// Without a run the window closes as it always does.
TEST_F(ArchiveCloseGuardTest, WithoutACopyTheWindowClosesWithoutAQuestion)
{
    view->close();
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(view->findChild<QMessageBox*>(QStringLiteral("stopRunQuestion")));
}
