/*
 * Pins how LaunchArguments reads an argument list: value() returns the element after the first
 * exact match, searching from the very first element, and contains() matches whole elements.
 * Neither accepts the --option=value form as the option itself.
 */
#include "LaunchArguments.h"

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

const QString program = QStringLiteral("/opt/Mossgate_Clean");

struct ValueCase {
    const char* name;
    QStringList arguments;
    // nullopt when the option is missing or nothing follows it.
    std::optional<QString> expected;
};

class LaunchArgumentValue : public ::testing::TestWithParam<ValueCase> { };

TEST_P(LaunchArgumentValue, TakesTheElementAfterTheFirstExactOccurrence)
{
    EXPECT_EQ(
        LaunchArguments::value(QStringLiteral("--scan-root"), GetParam().arguments), GetParam().expected);
}

// The names go to gtest unchanged, so they may hold only letters, digits and underscores. The
// element after the option is returned whatever it looks like: --home becomes the value of
// --scan-root.
INSTANTIATE_TEST_SUITE_P(Cases, LaunchArgumentValue,
    ::testing::Values(ValueCase { "absent", { program }, std::nullopt },
        ValueCase { "last", { program, "--scan-root" }, std::nullopt },
        ValueCase { "plain", { program, "--scan-root", "/src" }, QStringLiteral("/src") },
        ValueCase {
            "first_wins", { program, "--scan-root", "/a", "--scan-root", "/b" }, QStringLiteral("/a") },
        ValueCase { "value_is_an_option", { program, "--scan-root", "--home" }, QStringLiteral("--home") },
        ValueCase { "equals_form_not_recognised", { program, "--scan-root=/src" }, std::nullopt },
        ValueCase { "case_sensitive", { program, "--Scan-Root", "/src" }, std::nullopt },
        ValueCase { "program_path_searched", { "--scan-root", "/src" }, QStringLiteral("/src") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchArguments, FlagsMatchWholeElementsOnly)
{
    const QStringList arguments { program, "--show-welcome", "--docker-dry-run=1" };
    EXPECT_TRUE(LaunchArguments::contains(QStringLiteral("--show-welcome"), arguments));
    EXPECT_FALSE(LaunchArguments::contains(QStringLiteral("--docker-dry-run"), arguments));
}

} // namespace
