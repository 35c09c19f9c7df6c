/*
 * Checks where an app bundle is judged to be installed and which disk image file backs a mounted
 * volume. The first suite classifies bundle paths against a fixed home. The second looks volumes
 * up in recorded hdiutil output, and the last test feeds in small hand-built property lists, one
 * well formed and the rest broken. The inputs are strings and a data file, so no image has to be
 * mounted.
 */
#include "base/InstallLocation.h"
#include "support/TestNames.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace vellumtide {
// Lives in the namespace of InstallLocation because gtest finds PrintTo by argument-dependent
// lookup.
void PrintTo(const InstallLocation& location, std::ostream* os)
{
    // Indexed by the variant's active alternative, so the names must stay in the order in which
    // the alternatives are declared.
    static const char* const names[] = { "diskImage", "applications", "downloads", "elsewhere" };
    *os << names[location.value.index()];
    if (const auto* image = std::get_if<InstallLocation::DiskImage>(&location.value))
        *os << "(" << image->volume.toStdString() << ")";
}
} // namespace vellumtide

namespace {

struct BundleCase {
    const char* name;
    const char* bundle;
    InstallLocation expected;
};

void PrintTo(const BundleCase& bundle, std::ostream* os)
{
    *os << bundle.bundle;
}

class InstallLocationCurrentTest : public ::testing::TestWithParam<BundleCase> { };

TEST_P(InstallLocationCurrentTest, Classifies)
{
    // The home is passed in, so the result does not depend on who runs the test. Only folders
    // under /Users/a count as that user's Applications or Downloads.
    EXPECT_EQ(InstallLocation::current(GetParam().bundle, "/Users/a"), GetParam().expected);
}

// Several cases pin down that paths are compared by whole components after dots are resolved.
// "/Applications/../Users/a/Tool.app" becomes "/Users/a/Tool.app" and is elsewhere, although it
// starts with /Applications. A disk image is reported by its volume root with a trailing slash,
// however deep the bundle lies in it.
INSTANTIATE_TEST_SUITE_P(Bundles, InstallLocationCurrentTest,
    ::testing::Values(
        BundleCase { "applications", "/Applications/Tool.app", InstallLocation::applications() },
        BundleCase {
            "applications_trailing_slash", "/Applications/Tool.app/", InstallLocation::applications() },
        BundleCase { "home_applications", "/Users/a/Applications/Tool.app", InstallLocation::applications() },
        BundleCase { "applications_prefix_only", "/ApplicationsOld/Tool.app", InstallLocation::elsewhere() },
        BundleCase { "dot_dot_out_of_applications", "/Applications/../Users/a/Tool.app",
            InstallLocation::elsewhere() },
        BundleCase {
            "volume", "/Volumes/Installer/Tool.app", InstallLocation::diskImage("/Volumes/Installer/") },
        BundleCase { "volume_with_space_and_dot", "/Volumes/My Disk/Apps/./Tool.app",
            InstallLocation::diskImage("/Volumes/My Disk/") },
        BundleCase { "volumes_folder_itself", "/Volumes", InstallLocation::elsewhere() },
        BundleCase { "downloads", "/Users/a/Downloads/Tool.app", InstallLocation::downloads() },
        BundleCase { "deep_in_downloads", "/Users/a/Downloads/x/y/Tool.app", InstallLocation::downloads() },
        BundleCase { "downloads_outside_home", "/opt/Downloads/Tool.app", InstallLocation::elsewhere() },
        BundleCase {
            "downloads_prefix_only", "/Users/a/DownloadsOld/Tool.app", InstallLocation::elsewhere() },
        BundleCase { "desktop", "/Users/a/Desktop/Tool.app", InstallLocation::elsewhere() }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// A failed open is reported without ending the test, since gtest's fatal assertions cannot be used
// in a function that returns a value. The caller then gets empty bytes.
QByteArray recordedInfo()
{
    QFile file(MOSSGATE_TEST_DATA_DIR "/hdiutil-info.plist");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A null expected path means that no image may be found for the volume.
struct VolumeCase {
    const char* name;
    const char* volume;
    const char* expected; // nullptr: none
};

void PrintTo(const VolumeCase& volume, std::ostream* os)
{
    *os << volume.volume;
}

class InstallLocationDiskImageTest : public ::testing::TestWithParam<VolumeCase> { };

TEST_P(InstallLocationDiskImageTest, FindsTheImageMountedAtTheVolume)
{
    const std::optional<QString> image = InstallLocation::diskImageURL(GetParam().volume, recordedInfo());
    if (GetParam().expected == nullptr)
        EXPECT_EQ(image, std::nullopt) << image->toStdString();
    else
        EXPECT_EQ(image.value_or("<none>"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Volumes, InstallLocationDiskImageTest,
    ::testing::Values(VolumeCase { "other_image", "/Volumes/Other", "/Users/a/Downloads/Other-3.0.dmg" },
        VolumeCase { "tool_image", "/Volumes/Tool", "/Users/a/Downloads/Tool.dmg" },
        VolumeCase { "tool_image_trailing_slash", "/Volumes/Tool/", "/Users/a/Downloads/Tool.dmg" },
        VolumeCase {
            "spaces_in_names", "/Volumes/Shared Installer/", "/Users/a/Downloads/Installer 1.2.dmg" },
        VolumeCase { "not_mounted", "/Volumes/Missing/", nullptr },
        VolumeCase { "volumes_folder_itself", "/Volumes", nullptr }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// Wraps a body in the XML frame of a property list, so each case spells out only the part that
// differs.
QByteArray plist(const QByteArray& body)
{
    // The raw string starts with the XML declaration itself, because nothing, not even a line
    // break, may come before it.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">)"
        + body + "</plist>\n";
}

TEST(InstallLocationDiskImageOutputTest, MalformedOutputGivesNone)
{
    const QByteArray entity = "<dict><key>mount-point</key><string>/Volumes/Tool</string></dict>";
    const QByteArray image
        = "<dict><key>image-path</key><string>/t.dmg</string><key>system-entities</key><array>" + entity
        + "</array></dict>";
    // The well-formed list must give the image first. Otherwise the broken variants below could
    // yield nothing for a reason other than their damage.
    ASSERT_EQ(InstallLocation::diskImageURL(
                  "/Volumes/Tool", plist("<dict><key>images</key><array>" + image + "</array></dict>")),
        "/t.dmg");
    // In turn: no output, plain text, an array at the root, a dictionary where the images array
    // belongs, a stray string among the images, and a stray string among the entities. In the last
    // two the matching entry comes before the stray one, so finding a match early is not enough:
    // one wrongly typed element discards the whole answer.
    for (const QByteArray& output : { QByteArray(), QByteArray("hdiutil: info failed - not permitted"),
             plist("<array>" + image + "</array>"), plist("<dict><key>images</key>" + image + "</dict>"),
             plist("<dict><key>images</key><array>" + image + "<string>x</string></array></dict>"),
             plist("<dict><key>images</key><array><dict><key>image-path</key><string>/t.dmg</string>"
                   "<key>system-entities</key><array>"
                 + entity + "<string>x</string></array></dict></array></dict>") })
        EXPECT_EQ(InstallLocation::diskImageURL("/Volumes/Tool", output), std::nullopt)
            << output.toStdString();
}

} // namespace
