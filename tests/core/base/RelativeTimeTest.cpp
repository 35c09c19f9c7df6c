/*
 * Checks the short texts that describe how long ago a moment was, with both moments passed in so
 * that the clock plays no part, except in the last test. Since the wording follows Qt's
 * process-wide default locale, a scoped guard sets it and puts the earlier one back.
 */
#include "base/RelativeTime.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

// Relative texts depend on the locale; pin English for the duration of a test.
class EnglishLocale {
public:
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(saved); }

private:
    // Initialized before the constructor body runs, so it holds the default from before the
    // change.
    QLocale saved;
};

struct RelativeCase {
    qint64 secondsAgo;
    const char* text;
};

const QDateTime now = QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::LocalTime);

} // namespace

class RelativeTimeTest : public testing::TestWithParam<RelativeCase> { };

TEST_P(RelativeTimeTest, UsesTheLargestElapsedUnit)
{
    const EnglishLocale english;
    EXPECT_EQ(relativeTimeText(now.addSecs(-GetParam().secondsAgo), now), QString::fromUtf8(GetParam().text));
}

// Units are cut off, not rounded: 47 hours give one day and 10 days one week. A moment in the
// future, written as negative seconds, reads "just now".
INSTANTIATE_TEST_SUITE_P(Table, RelativeTimeTest,
    testing::Values(RelativeCase { 0, "just now" }, RelativeCase { 59, "just now" },
        RelativeCase { -3600, "just now" }, RelativeCase { 60, "1 min. ago" },
        RelativeCase { 5 * 60 + 59, "5 min. ago" }, RelativeCase { 2 * 3600 + 1800, "2 hr. ago" },
        RelativeCase { 47 * 3600, "1 day ago" }, RelativeCase { 3 * 86400, "3 days ago" },
        RelativeCase { 10 * 86400, "1 wk. ago" }, RelativeCase { 40 * 86400, "1 mo. ago" },
        RelativeCase { 800 * 86400, "2 yr. ago" }),
    [](const auto& info) {
        // Test names may not contain a minus sign, so the direction goes into the suffix.
        const qint64 seconds = info.param.secondsAgo;
        return std::to_string(seconds < 0 ? -seconds : seconds)
            + (seconds < 0 ? "_seconds_ahead" : "_seconds_ago");
    });

TEST(RelativeTimeLocaleTest, FollowsTheDefaultLocale)
{
    // Its English setting is overridden at once; the guard is here for its destructor.
    const EnglishLocale restore;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(relativeTimeText(now.addSecs(-300), now), QStringLiteral("vor 5 Min."));
}

TEST(RelativeTimeClockTest, DefaultsToTheCurrentTime)
{
    EXPECT_EQ(relativeTimeText(QDateTime::currentDateTimeUtc()), QStringLiteral("just now"));
}
