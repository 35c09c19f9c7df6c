/*
 * Checks when the welcome flow is shown, at which step it starts and what it leaves in the stored
 * settings. The tests create a TempHome before they touch UserDefaults or build a model, so a run
 * starts from empty settings of its own. Most are tables that store a value, create the model and
 * compare; the others count signals to tell a real change from a repeated one.
 */
#include "onboarding/OnboardingModel.h"

#include "base/UserDefaults.h"
#include "support/TempHome.h"

#include <QSignalSpy>

#include <cerrno>
#include <fcntl.h>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// The arguments here follow the program name, which the test adds itself.
struct LaunchCase {
    const char* name;
    QStringList arguments;
    bool completedBefore;
    bool active;
};

class OnboardingAtLaunch : public ::testing::TestWithParam<LaunchCase> { };

// Completion is stored before the model is created, because the model decides at creation; for a
// first launch the key is left out and not set to false.
TEST_P(OnboardingAtLaunch, IsActiveByTheCommandLineAndTheStoredCompletion)
{
    vellumtide::test::TempHome home;
    if (GetParam().completedBefore)
        vellumtide::UserDefaults::standard()->setValue(QStringLiteral("welcomeCompleted"), true);
    EXPECT_EQ(OnboardingModel(QStringList { "app" } + GetParam().arguments).isActive(), GetParam().active);
}

// "--show-welcome" wins over a stored completion and over both other options. "--scan-root" hides
// the welcome even without a folder after it, while "--home" does so only with a value: as the
// last argument it counts for nothing.
INSTANTIATE_TEST_SUITE_P(Cases, OnboardingAtLaunch,
    ::testing::Values(LaunchCase { "first_launch", {}, false, true },
        LaunchCase { "completed", {}, true, false },
        LaunchCase { "show_welcome_after_completion", { "--show-welcome" }, true, true },
        LaunchCase { "scan_root_given", { "--scan-root", "/src" }, false, false },
        LaunchCase { "scan_root_without_folder", { "--scan-root" }, false, false },
        LaunchCase {
            "show_welcome_with_scan_root", { "--scan-root", "/src", "--show-welcome" }, false, true },
        LaunchCase { "home_given", { "--home", "/elsewhere" }, false, false },
        LaunchCase { "home_as_last_argument", { "--home" }, false, true },
        LaunchCase { "show_welcome_with_home", { "--home", "/elsewhere", "--show-welcome" }, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

// Finishes twice, to show that the second call announces nothing more.
TEST(OnboardingModel, FinishingRecordsCompletionAndDeactivatesOnce)
{
    vellumtide::test::TempHome home;
    const auto defaults = vellumtide::UserDefaults::standard();
    // A step left over from an unfinished run, there so that its removal can be seen below.
    defaults->setValue(QStringLiteral("welcomeStep"), 2);
    defaults->sync();
    OnboardingModel onboarding({ "app" });
    QSignalSpy changed(&onboarding, &OnboardingModel::isActiveChanged);

    onboarding.finish();
    onboarding.finish();

    EXPECT_FALSE(onboarding.isActive());
    EXPECT_EQ(changed.count(), 1);
    // Asks for the settings anew, to read what was stored and not what the model holds.
    const auto stored = vellumtide::UserDefaults::standard();
    EXPECT_TRUE(stored->value(QStringLiteral("welcomeCompleted")).toBool());
    EXPECT_FALSE(stored->contains(QStringLiteral("welcomeStep")));
}

// An invalid QVariant stands for a key that was never written. Reading such a key gives an invalid
// value as well, so one comparison at the end of the test serves all cases.
struct ResumeCase {
    const char* name;
    QVariant stored; // "welcomeStep"; invalid for none
    QStringList arguments;
    OnboardingModel::Step step;
};

class OnboardingResume : public ::testing::TestWithParam<ResumeCase> { };

TEST_P(OnboardingResume, StartsAtTheStoredStepWithoutWritingIt)
{
    vellumtide::test::TempHome home;
    const auto defaults = vellumtide::UserDefaults::standard();
    if (GetParam().stored.isValid()) defaults->setValue(QStringLiteral("welcomeStep"), GetParam().stored);
    defaults->sync();
    // The probe is replaced by a fixed answer, and the last argument turns the access step on, so
    // that step 1 exists on whichever system runs the test.
    const OnboardingModel onboarding(
        QStringList { "app" } + GetParam().arguments,
        [] { return vellumtide::FullDiskAccess::Status::unknown; }, nullptr, true);
    EXPECT_EQ(onboarding.step(), GetParam().step);
    EXPECT_EQ(vellumtide::UserDefaults::standard()->value(QStringLiteral("welcomeStep")), GetParam().stored);
}

// The steps are stored as 0, 1 and 2. Values outside that range, such as 7 and -1, and text that
// is no number fall back to the intro. With "--show-welcome" the flow starts at the intro too, yet
// the stored 2 stays.
INSTANTIATE_TEST_SUITE_P(Cases, OnboardingResume,
    ::testing::Values(ResumeCase { "none_stored", {}, {}, OnboardingModel::Step::intro },
        ResumeCase { "access_step", 1, {}, OnboardingModel::Step::fullDiskAccess },
        ResumeCase { "updates_step", 2, {}, OnboardingModel::Step::updates },
        ResumeCase { "out_of_range", 7, {}, OnboardingModel::Step::intro },
        ResumeCase { "negative", -1, {}, OnboardingModel::Step::intro },
        ResumeCase { "not_a_number", "two", {}, OnboardingModel::Step::intro },
        ResumeCase { "show_welcome_ignores_it", 2, { "--show-welcome" }, OnboardingModel::Step::intro }),
    [](const auto& info) { return std::string(info.param.name); });

// A system without Full Disk Access or without an updater passes those steps over; the stored step numbers
// stay those of all three steps, and one passed over resumes at the next step shown, else the last.
struct PassedOverCase {
    // The stored number counts in the full list of three steps, even where the case shows fewer.
    const char* name;
    int stored;
    bool asksForAccess;
    bool offersUpdates;
    QList<OnboardingModel::Step> steps;
    OnboardingModel::Step resumed;
};

class OnboardingPassingOver : public ::testing::TestWithParam<PassedOverCase> { };

// Compares the list of steps and the starting step, then makes sure that moving to another step on
// resuming has not overwritten the stored number.
TEST_P(OnboardingPassingOver, ShowsTheStepsTheSystemHasAndResumesAmongThem)
{
    vellumtide::test::TempHome home;
    const auto defaults = vellumtide::UserDefaults::standard();
    defaults->setValue(QStringLiteral("welcomeStep"), GetParam().stored);
    defaults->sync();
    const OnboardingModel onboarding(
        { "app" }, [] { return vellumtide::FullDiskAccess::Status::unknown; }, nullptr,
        GetParam().asksForAccess, GetParam().offersUpdates);
    EXPECT_EQ(onboarding.steps(), GetParam().steps);
    EXPECT_EQ(onboarding.step(), GetParam().resumed);
    EXPECT_EQ(defaults->value(QStringLiteral("welcomeStep")).toInt(), GetParam().stored)
        << "resuming writes nothing";
}

using S = OnboardingModel::Step;
// Without the access step, a stored 1 moves on to updates. Without an updater, a stored 2 has
// nothing after it and falls back to the last step shown, which is access, or the intro if that is
// missing too.
INSTANTIATE_TEST_SUITE_P(Cases, OnboardingPassingOver,
    ::testing::Values(PassedOverCase { "all_three_at_access", 1, true, true,
                          { S::intro, S::fullDiskAccess, S::updates }, S::fullDiskAccess },
        PassedOverCase { "no_access_access_goes_on", 1, false, true, { S::intro, S::updates }, S::updates },
        PassedOverCase { "no_updater_updates_goes_back", 2, true, false, { S::intro, S::fullDiskAccess },
            S::fullDiskAccess },
        PassedOverCase { "neither_updates_at_intro", 2, false, false, { S::intro }, S::intro },
        PassedOverCase { "neither_access_at_intro", 1, false, false, { S::intro }, S::intro },
        PassedOverCase {
            "no_updater_access_kept", 1, true, false, { S::intro, S::fullDiskAccess }, S::fullDiskAccess }),
    [](const auto& info) { return std::string(info.param.name); });

// Storing and announcing are separate: a write happens even if the step stays the same.
TEST(OnboardingModel, EveryStepAssignmentIsStoredButOnlyAChangeIsAnnounced)
{
    vellumtide::test::TempHome home;
    OnboardingModel onboarding({ "app" });
    QSignalSpy changed(&onboarding, &OnboardingModel::stepChanged);

    // The model already stands at the intro, so this stores 0 without a signal.
    onboarding.setStep(OnboardingModel::Step::intro);
    EXPECT_EQ(vellumtide::UserDefaults::standard()->value(QStringLiteral("welcomeStep")).toInt(), 0);
    EXPECT_EQ(changed.count(), 0);

    onboarding.setStep(OnboardingModel::Step::updates);
    EXPECT_EQ(vellumtide::UserDefaults::standard()->value(QStringLiteral("welcomeStep")).toInt(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(OnboardingModel({ "app" }).step(), OnboardingModel::Step::updates)
        << "a relaunch resumes there";
}

// Switches the probe's answer between refreshes and counts the signals.
TEST(OnboardingModel, AccessIsProbedAtCreationAndAnnouncedOnlyWhenItChanges)
{
    vellumtide::test::TempHome home;
    // Gives the probe a file to open under the temporary home.
    home.writeFile(QStringLiteral("Library/Safari/Bookmarks.plist"));
    // Running as root opens everything, so the refusal comes through the probe's open.
    int refusal = EACCES;
    // Fails as the system call does, with -1 and errno set. It holds `refusal` by reference, so
    // setting that to 0 later makes the same probe open the real file.
    const auto open = [&refusal](const char* path, int flags) {
        if (refusal == 0) return vellumtide::FullDiskAccess::posixOpen(path, flags);
        errno = refusal;
        return -1;
    };
    OnboardingModel onboarding(
        { "app" }, [&] { return vellumtide::FullDiskAccess::status(QDir::homePath(), open); });
    EXPECT_EQ(onboarding.access(), vellumtide::FullDiskAccess::Status::denied);
    QSignalSpy changed(&onboarding, &OnboardingModel::accessChanged);

    // Still refused, so the probe's answer is the same and nothing is announced.
    onboarding.refreshAccess();
    EXPECT_EQ(changed.count(), 0);
    refusal = 0;
    onboarding.refreshAccess();
    EXPECT_EQ(onboarding.access(), vellumtide::FullDiskAccess::Status::granted);
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
