/*
 * Checks the text made from a byte count, one table row per test: units step by 1000, and rounding
 * can carry a value into the next unit. The rows take in both signs and the two ends of the qint64
 * range.
 */
#include "base/ByteCountFormatter.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vellumtide;

struct ByteCountCase {
    qint64 bytes;
    const char* text;
};

class ByteCountFormatterTest : public testing::TestWithParam<ByteCountCase> { };

TEST_P(ByteCountFormatterTest, WritesTheFileStyleText)
{
    EXPECT_EQ(ByteCountFormatter::string(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// Kilobytes are whole, megabytes keep one decimal and larger units two, without trailing zeros.
// Neighbouring rows straddle a rounding step: 999'499 stays 999 KB, while 999'500 would round to
// 1000 KB and so reads 1 MB. The lowest qint64 has no positive counterpart, so plain negation
// would overflow.
INSTANTIATE_TEST_SUITE_P(Table, ByteCountFormatterTest,
    testing::Values(ByteCountCase { 0, "0 bytes" }, ByteCountCase { 1, "1 byte" },
        ByteCountCase { 2, "2 bytes" }, ByteCountCase { 999, "999 bytes" }, ByteCountCase { 1000, "1 KB" },
        ByteCountCase { 1499, "1 KB" }, ByteCountCase { 1500, "2 KB" }, ByteCountCase { 2048, "2 KB" },
        ByteCountCase { 999'499, "999 KB" }, ByteCountCase { 999'500, "1 MB" },
        ByteCountCase { 1'000'000, "1 MB" }, ByteCountCase { 1'049'999, "1 MB" },
        ByteCountCase { 1'050'000, "1.1 MB" }, ByteCountCase { 1'500'000, "1.5 MB" },
        ByteCountCase { 999'950'000, "1 GB" }, ByteCountCase { 2'000'000'000, "2 GB" },
        ByteCountCase { 2'300'000'000, "2.3 GB" }, ByteCountCase { 2'340'000'000, "2.34 GB" },
        ByteCountCase { 2'345'000'000, "2.35 GB" }, ByteCountCase { 1'005'000'000'000, "1.01 TB" },
        ByteCountCase { 7'250'000'000'000'000, "7.25 PB" },
        ByteCountCase { std::numeric_limits<qint64>::max(), "9223.37 PB" }, ByteCountCase { -1, "-1 byte" },
        ByteCountCase { -1'500'000, "-1.5 MB" },
        ByteCountCase { std::numeric_limits<qint64>::min(), "-9223.37 PB" }),
    [](const auto& info) {
        // The helper drops the minus sign, which would make -1 and 1 the same name.
        const qint64 bytes = info.param.bytes;
        // Googletest needs a different name for each row of the suite.
        return (bytes < 0 ? "minus_" : "") + vellumtide::test::caseName(std::to_string(bytes) + " bytes");
    });
