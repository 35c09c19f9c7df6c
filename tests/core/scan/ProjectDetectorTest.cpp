/*
 * Pins down the naming rules that folder scanning rests on, using literal names and no disk
 * access. Marker checks run on whole listings and on single names, and package checks on single
 * names; both single-name suites share one table row type. The last tests cover decoding raw file
 * name bytes to text and the default scan options.
 */
#include "scan/ProjectDetector.h"
#include "scan/BundleExtension.h"
#include "scan/DirectoryEntry.h"
#include "scan/ScanOptions.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

TEST(ProjectDetectorTest, MarkersInPlainStringOrder)
{
    // Order is by character code, not alphabetical or as listed: '.' (0x2E) precedes 'A' (0x41),
    // 'C' (0x43) and 'p' (0x70).
    EXPECT_EQ(ProjectDetector::markers(
                  { "package.json", "README.md", "Cargo.toml", ".git", "App.xcworkspace", "src" }),
        (QStringList { ".git", "App.xcworkspace", "Cargo.toml", "package.json" }));
    EXPECT_TRUE(ProjectDetector::markers({ "README.md", "Makefile", "app.XcodeProj" }).isEmpty());
    // Adding or removing a marker name means updating this count too.
    EXPECT_EQ(ProjectDetector::markerNames().size(), 19);
}

TEST(ProjectDetectorTest, AFolderHoldsAMarkerWhenAnyOfItsNamesIsOne)
{
    EXPECT_TRUE(ProjectDetector::holdsMarker({ "README.md", "src", "App.xcworkspace" }));
    EXPECT_TRUE(ProjectDetector::holdsMarker({ ".git" }));
    EXPECT_FALSE(ProjectDetector::holdsMarker({ "README.md", "Makefile", "app.XcodeProj" }));
    EXPECT_FALSE(ProjectDetector::holdsMarker({}));
}

struct NameCase {
    const char* name;
    bool expected;
};

class IsMarkerTest : public ::testing::TestWithParam<NameCase> { };
TEST_P(IsMarkerTest, Decides)
{
    EXPECT_EQ(ProjectDetector::isMarker(GetParam().name), GetParam().expected);
}
// Matching is case-sensitive, and a project suffix must end the name, so "Tool.xcodeproj.bak"
// fails. GoogleTest needs the generated case names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Names, IsMarkerTest,
    ::testing::Values(NameCase { ".git", true }, NameCase { "pnpm-workspace.yaml", true },
        NameCase { "build.gradle.kts", true }, NameCase { "settings.gradle.kts", true },
        NameCase { "CMakeLists.txt", true }, NameCase { "Tool.xcodeproj", true },
        NameCase { "cmakelists.txt", false }, NameCase { "node_modules", false },
        NameCase { "Tool.xcodeproj.bak", false }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

class IsPackageTest : public ::testing::TestWithParam<NameCase> { };
TEST_P(IsPackageTest, Decides)
{
    EXPECT_EQ(BundleExtension::isPackage(GetParam().name), GetParam().expected);
}
// Unlike markers, extensions ignore case. Only the text after the last dot counts: "my.app.old"
// yields "old", "dir." yields nothing, and "app" has no dot at all.
INSTANTIATE_TEST_SUITE_P(Names, IsPackageTest,
    ::testing::Values(NameCase { "Tool.app", true }, NameCase { "Thing.APP", true },
        NameCase { "X.framework", true }, NameCase { "Archive.xcarchive", true },
        NameCase { "Widget.appex", true }, NameCase { "Driver.kext", true }, NameCase { "My.bundle", true },
        NameCase { "Ext.plugin", true }, NameCase { "app", false }, NameCase { "notes.txt", false },
        NameCase { "dir.", false }, NameCase { "my.app.old", false }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(DirectoryEntryTest, LossyNamesHaveNoText)
{
    EXPECT_EQ(decodeFileName("plain"), "plain");
    EXPECT_EQ(decodeFileName("line\nbreak"), "line\nbreak");
    EXPECT_EQ(decodeFileName("caf\xc3\xa9"), QString::fromUtf8("caf\u00e9"));
    // The byte 0xFF never occurs in valid UTF-8, so the result is empty rather than text with a
    // replacement character.
    EXPECT_EQ(decodeFileName("bad\xff"), std::nullopt);
}

TEST(ScanOptionsTest, DefaultsLeaveNothingOut)
{
    const ScanOptions defaults = ScanOptions::defaults();
    EXPECT_TRUE(defaults.skippedPaths.isEmpty());
    EXPECT_TRUE(defaults.skippedNamesAtRoot.isEmpty());
    EXPECT_FALSE(defaults.skipsHiddenAndBundlesOutsideProjects);
    // Keeps the factory and a brace-initialised object from drifting apart when a field gains a
    // new default.
    EXPECT_EQ(defaults, ScanOptions {});
}

} // namespace
