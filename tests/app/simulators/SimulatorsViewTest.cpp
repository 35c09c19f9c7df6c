/*
 * Drives the Simulators page through its widgets and checks what the page shows, what the model
 * holds and which simctl commands the scripted xcrun received. A test first scripts xcrun, then
 * calls open(), which loads the page and drops the calls made by loading, and then works the check
 * boxes, buttons and sheets. Deletions and erasures run asynchronously, so a test waits for a
 * toast or an alert before it checks the outcome. One test does without the fixture and builds the
 * page directly over a model.
 */
#include "app/cleanup/CleanupViewTesting.h"
#include "app/shell/ShellFixture.h"
#include "app/simulators/SimulatorsTesting.h"

#include "shell/MainSplitView.h"
#include "shell/SidebarModel.h"
#include "shell/SidebarView.h"
#include "simulators/ConfirmRuntimeDeleteSheet.h"
#include "simulators/DeviceRow.h"
#include "simulators/RuntimeRow.h"
#include "simulators/SimulatorsView.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TagCapsule.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

using namespace mossgate;
using namespace mossgate::test;
using namespace Recorded;
using Kind = SidebarSelection::Kind;

namespace {

// The main window's split view over the recorded machine, with the Simulators page picked in the sidebar.
class SimulatorsPageTest : public ShellFixture {
protected:
    // The base takes its arguments at construction, so a test that needs a flag derives a fixture
    // that passes it, as DryRunPageTest does, instead of setting it in its body.
    explicit SimulatorsPageTest(QStringList arguments = {})
        : ShellFixture(std::move(arguments))
    {
    }

    // Call it after scripting xcrun, since the listings that fill the page are made in here. It
    // returns void because gtest's ASSERT macros leave the function without a value.
    void open()
    {
        // Set before a test can delete anything, so a runtime that stays listed is given up after
        // 0.05 s. A test that needs more time sets polling again after open().
        pollBriefly(simulators());
        models->session().startScan(folder(QStringLiteral("Code")));
        finishScan({});
        view = std::make_unique<MainSplitView>(*models, [] {});
        view->resize(1100, 900);
        view->show();
        SidebarView& sidebar = *view->sidebar();
        sidebar.list()->setCurrentIndex(sidebar.model()->indexOf(SidebarSelection(Kind::simulators)));
        page = qobject_cast<SimulatorsView*>(view->detailPage());
        ASSERT_TRUE(page);
        // Both conditions matter: a listing still under way after the first load could add its
        // calls after the log is cleared below.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return simulators().hasLoaded() && !simulators().isLoading(); }, 20'000));
        // From here the log holds just what the test causes, so tests can compare its first
        // entries or expect it to be empty.
        xcrun.clearCalls();
    }

    SimulatorsModel& simulators() const { return models->simulators(); }

    // Looks a row up by runtime id, because two of the recorded iOS runtimes share one identifier
    // and version. A missing row records a failure naming the id and gives null.
    RuntimeRow* runtimeRow(const QString& id) const
    {
        for (RuntimeRow* row : page->runtimeRows())
            if (row->runtime().id == id) return row;
        ADD_FAILURE() << "no row for " << qPrintable(id);
        return nullptr;
    }
    DeviceRow* deviceRow(const QString& id) const
    {
        for (DeviceRow* row : page->deviceRows())
            if (row->device().id == id) return row;
        ADD_FAILURE() << "no row for " << qPrintable(id);
        return nullptr;
    }
    // The text of the named capsule, or an empty string if the row has none or it is hidden, so
    // comparing with "" covers both cases. isVisible() also needs the row's parents to be shown,
    // hence the shown view in open().
    static QString tagOf(const QWidget* row, const char* name)
    {
        const auto* tag = row->findChild<TagCapsule*>(QLatin1String(name));
        return tag && tag->isVisible() ? tag->text() : QString();
    }

    // Clicks instead of setting the state, so the selection reaches the model as it would from a
    // user. A click toggles: naming an id that is already ticked clears it.
    void tick(const QStringList& ids) const
    {
        for (const QString& id : ids)
            runtimeRow(id)->findChild<QCheckBox*>(QStringLiteral("runtimeCheckBox"))->click();
    }
    // Looks for the sheet right after the click without running the event loop, so the page must
    // create it within the click; otherwise the result is null. Callers keep it in a QPointer,
    // which turns null once the closed sheet is deleted.
    ConfirmRuntimeDeleteSheet* openSheet() const
    {
        child<QPushButton>(*page, "deleteRuntimesButton")->click();
        return page->findChild<ConfirmRuntimeDeleteSheet*>();
    }
    // Runs the event loop until a toast is up. The model works asynchronously, so check this
    // before reading toast() or the final list of calls.
    bool toastShown() const
    {
        return QTest::qWaitFor([this] { return models->toasts().current().has_value(); }, 20'000);
    }
    QString toast() const
    {
        return models->toasts().current() ? models->toasts().current()->message : QString();
    }

    // Members are destroyed in reverse order, so the view goes before the scripted xcrun, and both
    // go before the models held by the base class.
    vellumtide::test::FakeXcrun xcrun;
    std::unique_ptr<MainSplitView> view;
    SimulatorsView* page = nullptr;
};

class DryRunPageTest : public SimulatorsPageTest {
protected:
    DryRunPageTest()
        : SimulatorsPageTest({ "--simulator-dry-run" })
    {
    }
};

} // namespace

// Reads the freshly loaded page without changing anything: tags, usage texts, device rows,
// captions and the state of the delete button before a selection exists.
TEST_F(SimulatorsPageTest, TheLoadedPageListsRuntimesByPlatformWithTheirTagsAndTheLargestDevices)
{
    open();
    EXPECT_EQ(page->sectionTitles(), QStringList({ "iOS", "watchOS", "visionOS" }));
    EXPECT_EQ(page->runtimeRows().size(), 6);
    EXPECT_EQ(tagOf(runtimeRow(iOS18), "sdkTag"), "current SDK");
    EXPECT_EQ(tagOf(runtimeRow(iOS16), "sdkTag"), "older than SDK 18.2");
    EXPECT_EQ(tagOf(runtimeRow(visionOS1), "sdkTag"), "older than SDK 2.2");
    EXPECT_EQ(tagOf(runtimeRow(watchOS11), "managedTag"), "managed by Xcode");
    EXPECT_EQ(tagOf(runtimeRow(iOS16), "managedTag"), "");
    // A runtime managed by Xcode is listed, but its check box is disabled, so it cannot be
    // selected for deletion.
    EXPECT_FALSE(runtimeRow(watchOS11)->findChild<QCheckBox*>()->isEnabled());
    // The 2 devices are iPhone 15 and iPhone SE. They run on iOS 17.5, which two builds provide,
    // so this build counts them although the other build could run them too.
    EXPECT_TRUE(runtimeRow(iOS17Build90)->detailText().startsWith("never used \u00B7 2 devices"));
    EXPECT_TRUE(runtimeRow(iOS16)->detailText().startsWith("used "))
        << qPrintable(runtimeRow(iOS16)->detailText());

    QStringList devices;
    for (const DeviceRow* row : page->deviceRows())
        devices << row->device().name;
    EXPECT_EQ(devices.first(), "Apple Vision Pro");
    // The list is capped: 8 rows are shown, while the caption checked below counts all 9 devices.
    EXPECT_EQ(devices.size(), 8);
    // This device is left over from a runtime that is gone; it is still listed, with a text in
    // place of the runtime's name.
    EXPECT_EQ(deviceRow("11111111-2222-4333-8444-555555555509")->runtimeText(), "runtime not installed");
    EXPECT_EQ(deviceRow(iPhone15)->runtimeText(), "iOS 17.5");

    EXPECT_TRUE(child<QWidget>(*page, "nothingSelectedLabel")->isVisible());
    EXPECT_FALSE(child<QPushButton>(*page, "deleteRuntimesButton")->isEnabled());
    EXPECT_EQ(child<QPushButton>(*page, "deleteRuntimesButton")->text(), "Delete Runtimes");
    EXPECT_EQ(child<LineLabel>(*page, "runtimeCountCaption")->text(), "6 runtimes");
    EXPECT_EQ(child<LineLabel>(*page, "deviceCountCaption")->text(), "9 simulator devices");
    // Of the 6 runtimes, iOS 18 matches the current SDK and the watchOS one cannot be selected,
    // which leaves both iOS 17.5 builds, iOS 16.4 and visionOS.
    EXPECT_EQ(child<QPushButton>(*page, "selectOlderButton")->text(), "Select 4 Older Than SDK");
    EXPECT_FALSE(child<QWidget>(*page, "loadErrorNotice")->isVisible());
    saveScreenshot(*view, QStringLiteral("simulators-loaded"));
}

// Follows one deletion from selection to toast with two outcomes: iOS 16.4 disappears from the
// listing, while one iOS 17.5 build stays in it past the timeout and is reported as still being
// removed.
TEST_F(SimulatorsPageTest, DeletingTwoRuntimesShowsSpinnersThenTellsWhatWentAndWhatIsStillGoing)
{
    xcrun.goneAfter(iOS16, 1);
    xcrun.neverGone(iOS17Build79);
    open();
    // Longer than the timing set by open(), so that the spinners and disabled controls can be
    // checked while the model is still polling. The 0.5 s timeout then ends the wait for the build
    // that never goes.
    simulators().polling = { .interval = 0.05, .timeout = 0.5 };
    tick({ iOS16, iOS17Build79 });
    EXPECT_EQ(child<QPushButton>(*page, "deleteRuntimesButton")->text(), "Delete 2 Runtimes");
    EXPECT_EQ(child<LineLabel>(*page, "selectedBytesLabel")->text(), "13.71 GB");

    QPointer<ConfirmRuntimeDeleteSheet> sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(child<LineLabel>(*sheet, "sheetTitle")->text(), "Delete 2 simulator runtimes?");
    // The iOS 17.5 build that stays keeps the devices it shares; only the iOS 16.4 ones go.
    EXPECT_EQ(child<QLabel>(*sheet, "sheetExplanation")->text(),
        "This is permanent: runtimes do not go to the Trash. You can download any of them again in Xcode > "
        "Settings > "
        "Components. The 2 simulator devices that run on them will be deleted too. iPhone 14 and iPhone 15 "
        "are running and will be shut down first.");
    EXPECT_EQ(child<LineLabel>(*sheet, "sheetTotalLabel")->text(), "13.71 GB");
    saveScreenshot(*sheet, QStringLiteral("simulators-sheet"));
    // Return must press Cancel, so a stray key cannot start a permanent deletion. The sheet
    // closes, nothing is being deleted, and the selection stays, which is why the sheet can be
    // opened again below without ticking.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&sheet] { return !sheet; })) << "Return presses Cancel";
    EXPECT_TRUE(simulators().deletingRuntimeIDs().isEmpty());

    sheet = openSheet();
    ASSERT_TRUE(sheet);
    child<QPushButton>(*sheet, "sheetConfirmButton")->click();
    EXPECT_TRUE(QTest::qWaitFor([&sheet] { return !sheet; }));
    EXPECT_TRUE(runtimeRow(iOS16)->findChild<QWidget*>("runtimeSpinner")->isVisible());
    EXPECT_TRUE(runtimeRow(iOS17Build79)->findChild<QWidget*>("runtimeSpinner")->isVisible());
    EXPECT_EQ(runtimeRow(iOS17Build79)->detailText(),
        "Removing\u2026 the system unmounts and deletes it in the background");
    // While a deletion runs, controls that have nothing to do with the chosen runtimes are blocked
    // as well: the iOS 18 check box, the erase button of a device and the reload button.
    EXPECT_FALSE(runtimeRow(iOS18)->findChild<QCheckBox*>()->isEnabled());
    EXPECT_FALSE(deviceRow(iPhone15)->findChild<QPushButton*>("eraseButton")->isEnabled());
    EXPECT_FALSE(child<QWidget>(*page, "reloadButton")->isEnabled());
    saveScreenshot(*view, QStringLiteral("simulators-deleting"));

    ASSERT_TRUE(toastShown());
    // Only the runtime seen to be gone counts as freed: 6.42 GB of the 13.71 GB selected. The
    // remaining 7.29 GB belong to the build that is still listed.
    EXPECT_EQ(toast(),
        "Deleted 1 runtime, freed 6.42 GB. The system is still removing 1 runtime in the background; it will "
        "disappear "
        "shortly. Shut down iPhone 14 and iPhone 15.");
    const QStringList calls = xcrun.calls();
    // Each runtime's running device is shut down before that runtime is deleted. The order does
    // not follow the ticks: the iOS 17.5 build comes first although iOS 16.4 was ticked first.
    // Later calls are left out of the comparison.
    EXPECT_EQ(calls.mid(0, 4),
        QStringList({ "simctl shutdown " + iPhone15, "simctl runtime delete " + iOS17Build79,
            "simctl shutdown " + iPhone14, "simctl runtime delete " + iOS16 }));
    // Both iOS 16.4 devices go in one command, and no iOS 17.5 device is named. The filter does
    // not match "simctl runtime delete", where another word stands in between.
    EXPECT_EQ(
        calls.filter("simctl delete"), QStringList { "simctl delete " + iPhone14 + u' ' + iPhone14Plus });
    // 6 runtimes less iOS 16.4; the build that is still being removed keeps its row.
    EXPECT_EQ(page->runtimeRows().size(), 5);
    EXPECT_TRUE(deviceRow(iPhone15)); // its runtime's other build is still installed
}

// A device name can hold markup, quotes and a leading dash, and must appear in the explanation
// character for character.
TEST_F(SimulatorsPageTest, TheSheetNamesARunningDeviceAsTheToolsWriteItsName)
{
    const QString hostile = QStringLiteral("<b>Tom's</b> & \"-rf\" iPhone");
    xcrun.renameDevice(iPhone15, hostile);
    open();
    tick({ iOS17Build90 });
    QPointer<ConfirmRuntimeDeleteSheet> sheet = openSheet();
    ASSERT_TRUE(sheet);
    const auto* explanation = child<QLabel>(*sheet, "sheetExplanation");
    // QLabel's default format guesses whether a text is rich text, and would then read the <b> in
    // this name as a tag instead of showing it.
    EXPECT_EQ(explanation->textFormat(), Qt::PlainText);
    EXPECT_TRUE(explanation->text().endsWith(hostile + " is running and will be shut down first."))
        << qPrintable(explanation->text());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&sheet] { return !sheet; }));
}

// Deletes one of the two iOS 17.5 builds. Its devices can still run on the other one, so they are
// kept, and the sheet promises no device deletion.
TEST_F(
    SimulatorsPageTest, EscapeClosesTheSheetLeavingTheSelectionAndARuntimeSharingItsIdentifierKeepsTheDevices)
{
    open();
    tick({ iOS17Build90 });
    QPointer<ConfirmRuntimeDeleteSheet> sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(child<LineLabel>(*sheet, "sheetTitle")->text(), "Delete 1 simulator runtime?");
    // The build that stays keeps its devices, but a running one is shut down all the same.
    EXPECT_EQ(child<QLabel>(*sheet, "sheetExplanation")->text(),
        "This is permanent: runtimes do not go to the Trash. You can download any of them again in Xcode > "
        "Settings > "
        "Components. iPhone 15 is running and will be shut down first.");
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&sheet] { return !sheet; }));
    // Cancelling keeps the runtime selected and sends no command to xcrun, so the next opening
    // offers the same deletion.
    EXPECT_EQ(simulators().selectedRuntimeIDs(), QSet<QString> { iOS17Build90 });
    EXPECT_TRUE(xcrun.calls().isEmpty());

    sheet = openSheet();
    child<QPushButton>(*sheet, "sheetConfirmButton")->click();
    ASSERT_TRUE(toastShown());
    EXPECT_EQ(toast(), "Deleted 1 runtime, freed 7.3 GB. Shut down iPhone 15.");
    EXPECT_EQ(xcrun.calls().filter("simctl shutdown"), QStringList { "simctl shutdown " + iPhone15 });
    EXPECT_TRUE(xcrun.calls().filter("simctl delete").isEmpty());
    // The count is the same as before the deletion: a device goes only when no installed build can
    // run it any more.
    EXPECT_EQ(simulators().devices().size(), 9);
}

// Takes the same two runtimes as the real deletion above, so the amounts and the order of runtimes
// can be compared. The toast speaks in the conditional, and simctl gets --dry-run with each
// runtime.
TEST_F(DryRunPageTest, ADryRunAsksForSimctlsDryRunAndNeitherShutsDownNorDeletesDevices)
{
    open();
    tick({ iOS16, iOS17Build79 });
    openSheet()->findChild<QPushButton*>("sheetConfirmButton")->click();
    ASSERT_TRUE(toastShown());
    EXPECT_EQ(toast(),
        "Dry run: would delete 2 runtimes and free 13.71 GB. Would shut down iPhone 14 and iPhone 15.");
    EXPECT_EQ(xcrun.calls().filter("runtime delete"),
        QStringList({ "simctl runtime delete " + iOS17Build79 + " --dry-run",
            "simctl runtime delete " + iOS16 + " --dry-run" }));
    // Shutting down and deleting devices must be skipped entirely here. The anchored pattern
    // catches "simctl shutdown" and "simctl delete" but not the "simctl runtime delete" calls
    // expected above.
    EXPECT_TRUE(xcrun.calls().filter(QRegularExpression("^simctl (shutdown|delete)")).isEmpty());
    EXPECT_EQ(page->runtimeRows().size(), 6);
}

// Goes through the confirmation twice: first Return, which must cancel without calling xcrun, then
// a click on Erase.
TEST_F(SimulatorsPageTest, EraseAsksFirstAndOnlyItsEraseButtonErases)
{
    open();
    deviceRow(iPhone15)->findChild<QPushButton*>("eraseButton")->click();
    QPointer<QMessageBox> ask = page->findChild<QMessageBox*>("eraseConfirmation");
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->text(), "Erase \u201CiPhone 15\u201D?");
    EXPECT_EQ(ask->informativeText(),
        "Its installed apps and their data will be deleted for good. The simulator itself stays and starts "
        "again as "
        "new.");
    EXPECT_EQ(ask->defaultButton(), ask->button(QMessageBox::Cancel));
    saveScreenshot(*ask, QStringLiteral("simulators-erase-confirmation"));
    QTest::keyClick(ask, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&ask] { return !ask; }));
    EXPECT_TRUE(xcrun.calls().isEmpty());

    deviceRow(iPhone15)->findChild<QPushButton*>("eraseButton")->click();
    ask = page->findChild<QMessageBox*>("eraseConfirmation");
    ASSERT_TRUE(ask);
    // The button is found by its label, since a custom button has no standard role value to look
    // it up by.
    for (QAbstractButton* button : ask->buttons())
        if (button->text() == "Erase") button->click();
    // The device is marked as being erased within the click itself, before the event loop runs
    // again.
    EXPECT_TRUE(simulators().erasingDeviceIDs().contains(iPhone15));
    ASSERT_TRUE(toastShown());
    EXPECT_EQ(toast(), "Erased iPhone 15, freed 1.9 GB");
    // iPhone 15 is booted, so it is shut down before the erase command is sent.
    EXPECT_EQ(
        xcrun.calls().mid(0, 2), QStringList({ "simctl shutdown " + iPhone15, "simctl erase " + iPhone15 }));
}

// The failure text from the tool reaches the alert behind the runtime's name. Dismissing the alert
// empties the model's failures, so the same ones are not kept for later.
TEST_F(SimulatorsPageTest, FailuresShowInAnAlertThatClearsThemWhenDismissed)
{
    xcrun.deletionFails(visionOS1, "The runtime is in use by a booted simulator.");
    open();
    tick({ visionOS1 });
    openSheet()->findChild<QPushButton*>("sheetConfirmButton")->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return page->findChild<QMessageBox*>("failuresAlert") != nullptr; }, 20'000));
    QMessageBox* alert = page->findChild<QMessageBox*>("failuresAlert");
    EXPECT_EQ(alert->text(), "Some simulators could not be removed");
    EXPECT_EQ(alert->informativeText(), "visionOS 1.2: The runtime is in use by a booted simulator.");
    alert->buttons().first()->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return simulators().failures().isEmpty(); }));
}

// Uses a plain TEST, so no scripted xcrun is in place. What the page says then depends on the
// platform: a load error on macOS, a neutral notice elsewhere.
TEST(SimulatorsPageWithoutXcode, SaysSoInPlaceOfTheLists)
{
    // The expectations below hold only where the tool is absent, so a machine that has it skips
    // the test instead of failing.
    if (QFile::exists("/usr/bin/xcrun")) GTEST_SKIP() << "this machine has xcrun";
    vellumtide::test::FakeTools noTools;
    // Declared before the model, which keeps a pointer to it and must therefore be destroyed
    // first.
    ToastCenter toasts;
    SimulatorsModel model(&toasts, {});
    SimulatorsView page(model);
    page.resize(900, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&model] { return model.hasLoaded(); }));
    EXPECT_FALSE(child<QWidget>(page, "runtimesCard")->isVisible());
    EXPECT_FALSE(child<QWidget>(page, "largestDevicesCard")->isVisible());
#ifdef Q_OS_MACOS
    EXPECT_TRUE(child<QWidget>(page, "loadErrorNotice")->isVisible());
    EXPECT_EQ(child<QLabel>(page, "loadErrorText")->text(),
        "Xcode is not installed, so there are no simulators to list.");
    EXPECT_EQ(child<LineLabel>(page, "runtimeCountCaption")->text(), "0 runtimes");
#else
    // Xcode can't exist here: a plain statement, no warning, none of the page's figures.
    EXPECT_FALSE(child<QWidget>(page, "loadErrorNotice")->isVisible());
    EXPECT_FALSE(child<QWidget>(page, "simulatorsHeaderCard")->isVisible());
    auto* notice = child<QWidget>(page, "notHereNotice");
    EXPECT_TRUE(notice->isVisible());
    QStringList texts;
    for (const QLabel* label : notice->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Xcode simulators run only on macOS.")) << texts.join('|').toStdString();
    // No symbol may stand beside the text, since the notice is a statement and not a warning.
    EXPECT_TRUE(notice->findChildren<SymbolLabel*>().isEmpty());
#endif
    saveScreenshot(page, QStringLiteral("simulators-no-xcrun"));
}

// A failing xcodebuild takes away only the SDK versions to compare with. The runtimes still load
// without an error, but nothing can be called current or older.
TEST_F(SimulatorsPageTest, WithoutSDKsNoRuntimeIsTaggedOrOfferedAsOlder)
{
    xcrun.fail("xcodebuild", "xcode-select: error: tool 'xcodebuild' requires Xcode\n");
    open();
    EXPECT_FALSE(simulators().loadError());
    // An empty list would pass this loop unnoticed; the watchOS row looked up after it proves that
    // rows are there.
    for (const RuntimeRow* row : page->runtimeRows())
        EXPECT_EQ(tagOf(row, "sdkTag"), "") << qPrintable(row->runtime().version);
    EXPECT_EQ(tagOf(runtimeRow(watchOS11), "managedTag"), "managed by Xcode");
    EXPECT_FALSE(child<QWidget>(*page, "sdkStat")->isVisible());
    EXPECT_FALSE(child<QWidget>(*page, "selectOlderButton")->isVisible());
}
