/*
 * Drives the onboarding widget with key presses and clicks and checks the page, footer buttons,
 * step label and access status that follow. The fixture joins a model, a fake updater and the
 * view; the model asks a lambda for the Full Disk Access status, so a test changes the answer by
 * assigning one field. Two free-standing tests build their own models, because dropping the access
 * page or the updates page is decided by constructor arguments. The temporary home is made before
 * any model, since finishing the onboarding writes a user default that later models read.
 */
#include "onboarding/OnboardingView.h"
#include "app/cleanup/ScanSessionFakes.h"
#include "app/services/FakeUpdater.h"

#include "base/UserDefaults.h"
#include "support/TempHome.h"
#include "support/WidgetTesting.h"
#include "widgets/LineLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace std::chrono_literals;
using vellumtide::FullDiskAccess::Status;
using Step = OnboardingModel::Step;

namespace {

class OnboardingViewTest : public testing::Test {
protected:
    OnboardingViewTest() { view.resize(720, 620); }

    // The footer's buttons a user can see, left to right.
    QStringList buttons() const
    {
        // Visibility is asked relative to the view, so a hidden ancestor of the button still
        // counts but an unshown window does not.
        QStringList shown;
        for (const char* name :
            { "backButton", "skipButton", "openSystemSettingsButton", "continueButton", "startButton" })
            if (child<QAbstractButton>(view, QLatin1String(name))->isVisibleTo(&view))
                shown << child<QAbstractButton>(view, QLatin1String(name))->text();
        return shown;
    }
    void pressReturn() { QTest::keyClick(&view, Qt::Key_Return); }
    LineLabel* pill() const { return child<LineLabel>(view, QStringLiteral("accessPillText")); }

    // Members are built from top to bottom and destroyed in reverse: the model's lambda reads
    // `probed`, and the view is handed the model and the updater, so these must be built before it
    // and outlive it.
    vellumtide::test::TempHome home;
    Status probed = Status::unknown;
    OnboardingModel onboarding { { "app" }, [this] { return probed; }, nullptr, true };
    UpdaterRecord record;
    std::unique_ptr<UpdaterModel> updater = makeUpdaterModel(record);
    OnboardingView view { onboarding, *updater, nullptr, 10ms };
};

TEST_F(OnboardingViewTest, ReturnWalksThroughThePagesWithTheirOnePrimaryButton)
{
    view.show();
    EXPECT_EQ(buttons(), QStringList { "Continue" });
    EXPECT_EQ(child<QWidget>(view, QStringLiteral("stepIndicator"))->accessibleName(),
        QStringLiteral("Step 1 of 3"));
    saveScreenshot(view, QStringLiteral("onboarding-intro"));

    pressReturn();
    EXPECT_EQ(onboarding.step(), Step::fullDiskAccess);
    EXPECT_EQ(child<QWidget>(view, QStringLiteral("stepIndicator"))->accessibleName(),
        QStringLiteral("Step 2 of 3"));
    EXPECT_EQ(pill()->text(), QStringLiteral("Not checked"));
    EXPECT_EQ(pill()->color(), Color::neutral);
    if (OnboardingModel::canOpenFullDiskAccessSettings()) {
        EXPECT_EQ(buttons(), (QStringList { "Back", "Skip for Now", "Open System Settings" }));
    } else {
        EXPECT_EQ(buttons(), (QStringList { "Back", "Continue" }))
            << "no pane to open: the step offers Continue";
    }
    saveScreenshot(view, QStringLiteral("onboarding-full-disk-access"));

    // The button is chosen by name instead of pressing Return, which could set off Open System
    // Settings where that button is offered.
    const char* onward = OnboardingModel::canOpenFullDiskAccessSettings() ? "skipButton" : "continueButton";
    child<QAbstractButton>(view, QLatin1String(onward))->click();
    EXPECT_EQ(onboarding.step(), Step::updates);
    EXPECT_EQ(buttons(), (QStringList { "Back", "Start" }));
    saveScreenshot(view, QStringLiteral("onboarding-updates"));

    child<QAbstractButton>(view, QStringLiteral("backButton"))->click();
    EXPECT_EQ(onboarding.step(), Step::fullDiskAccess);
    // The first click returns to the intro, where Back is no longer shown. click() also works on a
    // hidden button as long as it is enabled, so the second one tests that the step does not go
    // below the first.
    child<QAbstractButton>(view, QStringLiteral("backButton"))->click();
    child<QAbstractButton>(view, QStringLiteral("backButton"))->click();
    EXPECT_EQ(onboarding.step(), Step::intro) << "Back stops at the first page";
}

#ifndef Q_OS_MACOS
TEST_F(OnboardingViewTest, TheWelcomeNamesNoSimulatorsWhereXcodeCannotRun)
{
    view.show();
    QStringList texts;
    for (const QLabel* label : child<QWidget>(view, QStringLiteral("introPage"))->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(
        texts.contains("Dependencies, build output, caches, Docker images and AI models, largest first."))
        << qPrintable(texts.join(u'\n'));
    EXPECT_FALSE(texts.join(u' ').contains(QStringLiteral("simulator"), Qt::CaseInsensitive));
}
#endif

TEST_F(OnboardingViewTest, ThePillFollowsTheProbeOnlyWhileItsPageIsShown)
{
    onboarding.setStep(Step::fullDiskAccess);
    view.show();
    // The status changes after the page is on screen and nothing tells the view, so the new text
    // can only come from repeated probing.
    probed = Status::denied;
    ASSERT_TRUE(settle([&] { return pill()->text() == QStringLiteral("Not allowed yet"); }));
    EXPECT_EQ(pill()->color(), Color::warning);

    probed = Status::granted;
    ASSERT_TRUE(settle([&] { return pill()->text() == QStringLiteral("Allowed"); }));
    EXPECT_EQ(pill()->color(), Color::success);
    EXPECT_EQ(buttons(), (QStringList { "Back", "Continue" }));
    EXPECT_EQ(onboarding.step(), Step::fullDiskAccess) << "the onboarding never advances by itself";

    // The step changes before the status does. With the two lines swapped, one more probe could
    // still read `denied` and the last check would fail; in this order the model keeps the
    // `granted` it saw last.
    onboarding.setStep(Step::updates);
    probed = Status::denied;
    EXPECT_FALSE(child<QTimer>(view, "accessPoll")->isActive()) << "no probing away from the page";
    drainWork();
    EXPECT_EQ(onboarding.access(), Status::granted);
}

TEST_F(OnboardingViewTest, TheSwitchWritesAtOnceAndStartFinishes)
{
    onboarding.setStep(Step::updates);
    view.show();
    EXPECT_EQ(child<QWidget>(view, QStringLiteral("stepIndicator"))->accessibleName(),
        QStringLiteral("Step 3 of 3"));
    // The start value is read and not assumed, so the test holds for either default. No Start
    // press lies between the click and the check.
    const bool before = updater->automaticallyChecks();
    child<QAbstractButton>(view, QStringLiteral("automaticUpdatesToggle"))->click();
    EXPECT_EQ(updater->automaticallyChecks(), !before);

    pressReturn();
    EXPECT_FALSE(onboarding.isActive());
    EXPECT_TRUE(vellumtide::UserDefaults::standard()->value(QStringLiteral("welcomeCompleted")).toBool());
    // A fresh model stands for the next launch: it starts inactive because it finds the flag
    // checked just above.
    EXPECT_FALSE(OnboardingModel({ "app" }).isActive()) << "the next launch shows no onboarding";
}

TEST(OnboardingWithoutFullDiskAccess, TwoStepsWithNoAccessPage)
{
    vellumtide::test::TempHome home;
    // With false as the fourth argument the access step drops out although a probe is still given,
    // so Return on the intro leads straight to the updates.
    OnboardingModel onboarding { { "app" }, [] { return Status::unknown; }, nullptr, false };
    UpdaterRecord record;
    std::unique_ptr<UpdaterModel> updater = makeUpdaterModel(record);
    OnboardingView view { onboarding, *updater, nullptr, 10ms };
    view.resize(720, 620);
    view.show();
    auto* indicator = child<QWidget>(view, QStringLiteral("stepIndicator"));
    EXPECT_EQ(indicator->accessibleName(), QStringLiteral("Step 1 of 2"));

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(onboarding.step(), Step::updates);
    EXPECT_EQ(indicator->accessibleName(), QStringLiteral("Step 2 of 2"));
    EXPECT_FALSE(child<QWidget>(view, QStringLiteral("fullDiskAccessPage"))->isVisible());
    saveScreenshot(view, QStringLiteral("onboarding-updates-without-access"));

    child<QAbstractButton>(view, QStringLiteral("backButton"))->click();
    EXPECT_EQ(onboarding.step(), Step::intro) << "Back passes over the access step";
}

TEST(OnboardingWithoutAnUpdater, OffersNoUpdatesAndStartsFromTheLastPageShown)
{
    vellumtide::test::TempHome home;
    UpdaterRecord record;
    record.available = false;
    record.canCheck = false;
    std::unique_ptr<UpdaterModel> updater = makeUpdaterModel(record);
    ASSERT_FALSE(updater->isAvailable());
    for (const bool asksForAccess : { false, true }) {
        SCOPED_TRACE(asksForAccess ? "with Full Disk Access" : "without Full Disk Access");
        // The probe answers `granted`, so the access page has nothing to skip. The page that comes
        // last carries Start: the access page when it is asked for, otherwise the intro.
        OnboardingModel onboarding { { "app" }, [] { return Status::granted; }, nullptr, asksForAccess,
            updater->isAvailable() };
        OnboardingView view { onboarding, *updater, nullptr, 10ms };
        view.resize(720, 620);
        view.show();
        const auto shown = [&view] {
            QStringList names;
            for (const char* name : { "backButton", "continueButton", "startButton" })
                if (child<QAbstractButton>(view, QLatin1String(name))->isVisibleTo(&view)) names << name;
            return names;
        };
        auto* indicator = child<QWidget>(view, QStringLiteral("stepIndicator"));
        if (asksForAccess) {
            EXPECT_EQ(shown(), QStringList { "continueButton" });
            EXPECT_EQ(indicator->accessibleName(), QStringLiteral("Step 1 of 2"));
            QTest::keyClick(&view, Qt::Key_Return);
            EXPECT_EQ(onboarding.step(), Step::fullDiskAccess);
            EXPECT_EQ(indicator->accessibleName(), QStringLiteral("Step 2 of 2"));
            EXPECT_EQ(shown(), (QStringList { "backButton", "startButton" }));
        } else {
            EXPECT_FALSE(indicator->isVisibleTo(&view)) << "one page marks no steps";
            EXPECT_EQ(shown(), QStringList { "startButton" });
            saveScreenshot(view, QStringLiteral("onboarding-without-updater"));
        }
        EXPECT_FALSE(child<QWidget>(view, QStringLiteral("updatesPage"))->isVisible());

        // One Return ends both passes: with access the branch above has already walked to page
        // two, without it the first page is also the last.
        QTest::keyClick(&view, Qt::Key_Return);
        EXPECT_FALSE(onboarding.isActive()) << "Start finishes without an updates page";
        EXPECT_TRUE(record.automaticWrites.isEmpty());
        // The home outlives the loop, so the flag Start wrote in the first pass would make the
        // second pass's model inactive from the beginning.
        vellumtide::UserDefaults::standard()->remove(QStringLiteral("welcomeCompleted"));
    }
}

} // namespace
