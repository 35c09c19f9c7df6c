/*
 * Checks that a folder added to a ScannedFolders holder is reported as taken by HomeMap, along
 * with the folder above it, for as long as some holder lists it. No holder is passed to HomeMap,
 * so the two meet in state outside these tests, and each holder must end with its test.
 */
#include "scan/ScannedFolders.h"
#include "scan/HomeMap.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace vellumtide;
using vellumtide::test::TempHome;

namespace {

// Takes a new map on each call, so the answer reflects the holders alive at that moment.
std::optional<QString> takenBy(const TempHome& home, const QString& relative)
{
    return HomeMap::current(home.path()).takenBy(home.filePath(relative));
}

TEST(ScannedFolders, KeepAFolderFromRemovalsOnlyWhileTheirHolderLives)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    home.makeDir("Work/clients");
    {
        ScannedFolders scanned;
        scanned.add(home.filePath("Work/clients"));
        EXPECT_EQ(takenBy(home, "Work/clients"), QStringLiteral("it is your projects folder"));
        EXPECT_EQ(takenBy(home, "Work"), QStringLiteral("it holds your projects folder"));
        EXPECT_EQ(takenBy(home, "Work/clients/site"), std::nullopt);
    }
    EXPECT_EQ(takenBy(home, "Work/clients"), std::nullopt);
    EXPECT_EQ(takenBy(home, "Work"), std::nullopt);
}

TEST(ScannedFolders, KeepAFolderTwoHoldersScannedUntilTheLastEnds)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    home.makeDir("Work");
    auto first = std::make_unique<ScannedFolders>();
    ScannedFolders second;
    first->add(home.filePath("Work"));
    first->add(home.filePath("Work/")); // the same folder, once
    second.add(home.filePath("Work"));

    // The first holder added the folder twice, yet its end must not remove the second holder's
    // entry.
    first.reset();
    EXPECT_EQ(takenBy(home, "Work"), QStringLiteral("it is your projects folder"));
    EXPECT_EQ(ScannedFolders::all(), QStringList { home.filePath("Work") });
}

} // namespace
