/*
 * Checks the verdict FullDiskAccess::status reaches from trying to open three paths under a home.
 * Each case fills a temporary home with some of them and passes in an opener that records the
 * path, then either fails with the case's errno or hands over to the real posixOpen. The status
 * and the recorded paths, in order, must then match the case.
 */
#include "base/FullDiskAccess.h"

#include "support/TempHome.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <fcntl.h>

using namespace vellumtide;
using Status = FullDiskAccess::Status;
using vellumtide::test::TempHome;

namespace {

// The order is the order in which the paths must be tried. It also gives the index into exists and
// refusal, and index 2 is made as a folder, the others as files.
const std::array<QString, 3> probed {
    "Library/Application Support/com.apple.TCC/TCC.db",
    "Library/Safari/Bookmarks.plist",
    "Library/Containers/com.apple.stocks",
};

// Which probed files exist in the home, which opens the platform refuses (an errno, 0 for none), and
// what the probe must conclude after how many attempts.
struct ProbeCase {
    const char* name;
    std::array<bool, 3> exists;
    std::array<int, 3> refusal;
    Status expected;
    int attempts;
};

void PrintTo(const ProbeCase& probe, std::ostream* os)
{
    *os << probe.name;
}

class FullDiskAccessTest : public ::testing::TestWithParam<ProbeCase> { };

TEST_P(FullDiskAccessTest, Status)
{
    const ProbeCase& probe = GetParam();
    TempHome home;
    for (size_t i = 0; i < probed.size(); ++i) {
        if (probe.exists[i]) i == 2 ? home.makeDir(probed[i]) : home.writeFile(probed[i], "x");
    }
    QStringList tried;
    const auto open = [&](const char* path, int flags) {
        EXPECT_EQ(flags, O_RDONLY | O_NONBLOCK);
        tried.append(QString::fromUtf8(path));
        // The path was appended just above, so size minus one is the index of the current attempt:
        // the second call reads refusal[1]. This relies on at most three attempts.
        if (const int refusal = probe.refusal[tried.size() - 1]) {
            errno = refusal;
            return -1;
        }
        return FullDiskAccess::posixOpen(path, flags);
    };

    EXPECT_EQ(FullDiskAccess::status(home.path(), open), probe.expected);
    // Stops the test on a wrong count, so the loop below cannot index past the recorded paths.
    ASSERT_EQ(tried.size(), probe.attempts);
    for (int i = 0; i < probe.attempts; ++i)
        EXPECT_EQ(tried[i], home.filePath(probed[i]));
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDiskAccessTest,
    ::testing::Values(ProbeCase { "NothingExists", {}, {}, Status::unknown, 3 },
        ProbeCase { "OnlyTheStocksFolderOpens", { false, false, true }, {}, Status::granted, 3 },
        ProbeCase { "FirstOpensSoNoOtherIsTried", { true, true, true }, {}, Status::granted, 1 },
        ProbeCase { "FirstRefusedWithEpermOthersMissing", { true, false, false }, { EPERM, 0, 0 },
            Status::denied, 3 },
        ProbeCase { "SecondRefusedWithEacces", { false, true, false }, { 0, EACCES, 0 }, Status::denied, 3 },
        ProbeCase {
            "ARefusalThenAnOpenIsGranted", { true, false, true }, { EPERM, 0, 0 }, Status::granted, 3 },
        ProbeCase {
            "OtherErrorsAreNoRefusal", { true, true, false }, { EIO, ELOOP, 0 }, Status::unknown, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
