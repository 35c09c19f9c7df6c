/*
 * Checks how text printed by docker becomes numbers, instants and labels, and how images,
 * containers and volumes are ordered for display. The parsers are driven by tables whose rows pair
 * an input with its expected value, and unreadable input has a fixed outcome: 0 for sizes and
 * counts, no value for dates. The ordering tests use a stable sort with the service's comparison
 * functions, so entries that compare equal must keep their input order.
 */
#include "docker/DockerValueTexts.h"

#include "support/TestNames.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace vellumtide;
using test::caseName;

namespace {

struct SizeCase {
    const char* text;
    qint64 bytes;
};

class SizeTexts : public testing::TestWithParam<SizeCase> { };

TEST_P(SizeTexts, ReadAsTheirBytes)
{
    EXPECT_EQ(DockerService::parseSize(QString::fromUtf8(GetParam().text)), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Docker, SizeTexts,
    testing::Values(SizeCase { "1.2GB", 1'200'000'000 }, SizeCase { "523.4kB", 523'400 },
        SizeCase { "1.5KB", 1500 }, SizeCase { "0B", 0 }, SizeCase { "2.4GB (50%)", 2'400'000'000 },
        SizeCase { "1.2kB (virtual 130MB)", 1200 }, SizeCase { ".5MB", 500'000 },
        SizeCase { "12.kB", 12'000 }, SizeCase { " 7MB\n", 7'000'000 }, SizeCase { "1e+03MB", 1'000'000'000 },
        SizeCase { "1e+03kB", 1'000'000 }, SizeCase { "2.5e-1kB", 250 }, SizeCase { "0.5B", 1 },
        SizeCase { "2.5B", 3 }, SizeCase { "1.2345kB", 1235 }, SizeCase { "9223372036854775807B", 0 },
        SizeCase { "9000000TB", 9'000'000'000'000'000'000 }, SizeCase { "", 0 }, SizeCase { "100", 0 },
        SizeCase { "12 GB", 0 }, SizeCase { "1.5MiB", 0 }, SizeCase { "1.5mb", 0 }, SizeCase { "1,5GB", 0 },
        SizeCase { "+1kB", 0 }, SizeCase { "1.2.3GB", 0 }, SizeCase { "N/A", 0 },
        SizeCase { "10000000TB", 0 }, SizeCase { "1e999TB", 0 }, SizeCase { "1eMB", 0 },
        SizeCase { "e5MB", 0 }, SizeCase { "1PB", 0 }),
    [](const auto& info) { return caseName(info.param.text); });

struct DateCase {
    const char* text;
    const char* utc; // ISO form of the instant, or empty when the text gives none
};

class DateTexts : public testing::TestWithParam<DateCase> { };

TEST_P(DateTexts, ReadAsTheirInstantOrNone)
{
    const std::optional<QDateTime> date = DockerService::parseDate(QString::fromUtf8(GetParam().text));
    // An empty expectation means the text must be refused, and the early return keeps the
    // dereference below from running on an empty optional.
    if (*GetParam().utc == '\0') {
        EXPECT_EQ(date, std::nullopt);
        return;
    }
    // This has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(date);
    // Qt::ISODate prints whole seconds, so the row with .999 expects 10:23:45Z, neither rounded up
    // nor compared by its fraction.
    EXPECT_EQ(date->toUTC().toString(Qt::ISODate), QLatin1String(GetParam().utc));
}

// The numeric offset alone fixes the instant: 10:23:45 at -0530 is 15:53:45 UTC, whatever zone
// name follows. That name may be missing or arbitrary, like "X", but a fifth part, a missing
// offset or one written with a colon refuses the text. Impossible dates such as February 30 and
// the hour 24 are refused, not rolled over to the next day.
INSTANTIATE_TEST_SUITE_P(Docker, DateTexts,
    testing::Values(DateCase { "2024-01-15 10:23:45 +0100 CET", "2024-01-15T09:23:45Z" },
        DateCase { "2024-01-15 10:23:45.999 +0000 UTC", "2024-01-15T10:23:45Z" },
        DateCase { "2024-01-15 10:23:45 +0000", "2024-01-15T10:23:45Z" },
        DateCase { "  2024-01-15   10:23:45 -0530 X ", "2024-01-15T15:53:45Z" }, DateCase { "", "" },
        DateCase { "2024-01-15T10:23:45Z", "" }, DateCase { "2024-01-15 10:23:45", "" },
        DateCase { "2024-01-15 10:23:45 +0000 UTC extra", "" },
        DateCase { "2024-01-15 10:23:45.x +0000", "" }, DateCase { "2024-01-15 10:23:45. +0000 UTC", "" },
        DateCase { "2024-01-15 10:23:45 +01:00", "" }, DateCase { "2024-01-15 10:23:45 UTC", "" },
        DateCase { "2024-13-15 10:23:45 +0000", "" }, DateCase { "2024-02-30 10:23:45 +0000", "" },
        DateCase { "2024-01-15 24:00:00 +0000", "" }),
    [](const auto& info) { return caseName(info.param.text); });

struct CountCase {
    // Written by hand because gtest accepts only letters, digits and underscores in test names,
    // and inputs such as "" and "-" contain none.
    const char* name;
    const char* text;
    qint64 count;
};

class CountTexts : public testing::TestWithParam<CountCase> { };

TEST_P(CountTexts, ReadAsTheirNumber)
{
    EXPECT_EQ(DockerService::parseCount(QString::fromUtf8(GetParam().text)), GetParam().count);
}

// Counts are plain whole numbers: "1e3" is readable as part of a size but gives 0 here. The
// overflowing row has twenty digits, beyond qint64, and falls to 0 as well; a negative number is
// passed through.
INSTANTIATE_TEST_SUITE_P(Docker, CountTexts,
    testing::Values(CountCase { "plain", "3", 3 }, CountCase { "padded", " 3\n", 3 },
        CountCase { "negative", "-1", -1 }, CountCase { "plusSign", "+2", 2 },
        CountCase { "notAvailable", "N/A", 0 }, CountCase { "decimal", "3.0", 0 },
        CountCase { "empty", "", 0 }, CountCase { "exponent", "1e3", 0 }, CountCase { "loneSign", "-", 0 },
        CountCase { "overflow", "99999999999999999999", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DockerValueTextsTest, AnAbsentCountIsZero)
{
    EXPECT_EQ(DockerService::parseCount(std::nullopt), 0);
}

TEST(DockerValueTextsTest, LabelsSplitAtCommasAndTheFirstEquals)
{
    using Labels = QHash<QString, QString>;
    EXPECT_EQ(DockerService::parseLabels("a=1,b=2"), (Labels { { "a", "1" }, { "b", "2" } }));
    // Empty pieces between or after commas add no entry.
    EXPECT_EQ(DockerService::parseLabels("a=1,,b=2,"), (Labels { { "a", "1" }, { "b", "2" } }));
    EXPECT_EQ(DockerService::parseLabels(" a = 1 "), (Labels { { "a", "1" } }));
    EXPECT_EQ(DockerService::parseLabels("a"), (Labels { { "a", "" } }));
    // A piece without a key is dropped, whereas a key without "=" is kept with an empty value.
    EXPECT_EQ(DockerService::parseLabels("=x"), Labels {});
    // When a key repeats, the last value wins.
    EXPECT_EQ(DockerService::parseLabels("a=1,a=2"), (Labels { { "a", "2" } }));
    EXPECT_EQ(DockerService::parseLabels("a=b=c"), (Labels { { "a", "b=c" } }));
    // A comma inside a value can't be told from a separator, so the rest of the value becomes a
    // key of its own.
    EXPECT_EQ(DockerService::parseLabels("a=x,y"), (Labels { { "a", "x" }, { "y", "" } }));
}

TEST(DockerValueTextsTest, AComposeProjectNeedsANonBlankValue)
{
    EXPECT_EQ(
        DockerService::composeProject(DockerService::parseLabels("com.docker.compose.project=shop")), "shop");
    // An empty or blank project value counts the same as a missing label, so such containers don't
    // form a project with no name.
    EXPECT_EQ(DockerService::composeProject(DockerService::parseLabels("com.docker.compose.project=")),
        std::nullopt);
    EXPECT_EQ(DockerService::composeProject(DockerService::parseLabels("com.docker.compose.project=  ")),
        std::nullopt);
    EXPECT_EQ(DockerService::composeProject({}), std::nullopt);
}

TEST(DockerValueTextsTest, SumsHoldAtTheLimitsInsteadOfOverflowing)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // The plain sum would pass the maximum by four, and signed overflow is undefined in C++, so
    // the result must stop at the limit.
    EXPECT_EQ(DockerService::saturatingAdd(largest - 1, 5), largest);
    EXPECT_EQ(DockerService::saturatingAdd(std::numeric_limits<qint64>::min(), -1),
        std::numeric_limits<qint64>::min());
    EXPECT_EQ(DockerService::saturatingAdd(2, 3), 5);
}

TEST(DockerValueTextsTest, ImagesGoLargestUniqueSizeFirstThenByNameKeepingTies)
{
    // The id is left empty except where two otherwise equal images must be told apart in the
    // result.
    const auto image = [](const char* repository, qint64 unique, const char* id = "") {
        return DockerImage { .id = id, .repository = repository, .tag = "1", .uniqueBytes = unique };
    };
    // "z" leads with 10 unique bytes although its name sorts last. The rest tie at 5, so "a"
    // precedes both "b" images, which compare equal and keep their input order.
    QList<DockerImage> images { image("b", 5), image("z", 10), image("a", 5), image("b", 5, "second") };
    std::stable_sort(images.begin(), images.end(), DockerService::imageComesFirst);
    QStringList order;
    for (const DockerImage& each : images)
        order << each.repository + each.id;
    EXPECT_EQ(order, (QStringList { "z", "a", "b", "bsecond" }));
}

TEST(DockerValueTextsTest, RunningContainersComeFirstThenByCodePoint)
{
    const auto container = [](const char* name, const char* state) {
        return DockerContainer { .name = name, .state = state };
    };
    // "restarting" counts as running, so "z" goes first. "Running" with a capital doesn't, so "B"
    // is sorted among the stopped ones, where its code point 66 puts it before "a" at 97.
    QList<DockerContainer> containers { container("b", "exited"), container("z", "restarting"),
        container("a", "exited"), container("B", "Running") };
    std::stable_sort(containers.begin(), containers.end(), DockerService::containerComesFirst);
    QStringList order;
    for (const DockerContainer& each : containers)
        order << each.name;
    EXPECT_EQ(order, (QStringList { "z", "B", "a", "b" }));
}

TEST(DockerValueTextsTest, VolumesOfEqualSizeGoByName)
{
    // A single byte is enough to put "big" ahead of the two volumes that keep the default size;
    // those are listed in reverse to show that the name decides.
    QList<DockerVolume> volumes { { .name = "b" }, { .name = "a" }, { .name = "big", .sizeBytes = 1 } };
    std::stable_sort(volumes.begin(), volumes.end(), DockerService::volumeComesFirst);
    EXPECT_EQ(volumes[0].name, "big");
    EXPECT_EQ(volumes[1].name, "a");
}

} // namespace
