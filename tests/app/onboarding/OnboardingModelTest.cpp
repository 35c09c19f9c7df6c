#include "onboarding/OnboardingModel.h"

#include "base/UserDefaults.h"
#include "support/TempHome.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

struct LaunchCase {
    const char* name;
    QStringList arguments;
    bool completedBefore;
    bool active;
};

class OnboardingAtLaunch : public ::testing::TestWithParam<LaunchCase> { };

TEST_P(OnboardingAtLaunch, IsActiveByTheCommandLineAndTheStoredCompletion)
{
    vellumtide::test::TempHome home;
    if (GetParam().completedBefore)
        vellumtide::UserDefaults::standard()->setValue(QStringLiteral("welcomeCompleted"), true);
    EXPECT_EQ(OnboardingModel(QStringList { "app" } + GetParam().arguments).isActive(), GetParam().active);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnboardingAtLaunch,
    ::testing::Values(LaunchCase { "first_launch", {}, false, true },
        LaunchCase { "completed", {}, true, false },
        LaunchCase { "show_welcome_after_completion", { "--show-welcome" }, true, true },
        LaunchCase { "scan_root_given", { "--scan-root", "/src" }, false, false },
        LaunchCase { "scan_root_without_folder", { "--scan-root" }, false, false },
        LaunchCase {
            "show_welcome_with_scan_root", { "--scan-root", "/src", "--show-welcome" }, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnboardingModel, FinishingRecordsCompletionAndDeactivatesOnce)
{
    vellumtide::test::TempHome home;
    const auto defaults = vellumtide::UserDefaults::standard();
    defaults->setValue(QStringLiteral("welcomeStep"), 2);
    defaults->sync();
    OnboardingModel onboarding({ "app" });
    QSignalSpy changed(&onboarding, &OnboardingModel::isActiveChanged);

    onboarding.finish();
    onboarding.finish();

    EXPECT_FALSE(onboarding.isActive());
    EXPECT_EQ(changed.count(), 1);
    const auto stored = vellumtide::UserDefaults::standard();
    EXPECT_TRUE(stored->value(QStringLiteral("welcomeCompleted")).toBool());
    EXPECT_FALSE(stored->contains(QStringLiteral("welcomeStep")));
}

} // namespace
