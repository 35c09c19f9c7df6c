/*
 * Checks how ApplicationLookup turns an application identifier into the path of an installed
 * application. The fixture's search roots lie in a temporary folder and hold two lists, one of
 * folders for app bundles and one of folders for desktop entries. Each fixture test writes bundles
 * or entries there and compares the path that applicationPath returns. The last test instead
 * checks how the standard roots follow the XDG environment variables.
 */
#include "platform/ApplicationLookup.h"
#include "support/ApplicationFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using testsupport::PlistFormat;

class ApplicationLookupTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are initialised in the order they are declared, so dir must stay above roots, which
    // builds its paths from it. The order within a list matters too: data-home comes before data
    // and takes precedence.
    ApplicationLookup::SearchRoots roots { { dir.filePath("Applications"),
                                               dir.filePath("home/Applications") },
        { dir.filePath("data-home/applications"), dir.filePath("data/applications") } };
};

TEST_F(ApplicationLookupTest, FindsBundlesByIdentifierInXmlAndBinaryInfo)
{
    testsupport::writeBundle(dir.filePath("Applications"), "Other.app", "org.example.other");
    const QString code = testsupport::writeBundle(dir.filePath("home/Applications"), "Visual Studio Code.app",
        "com.microsoft.VSCode", PlistFormat::binary);
    const QString cursor = testsupport::writeBundle(
        dir.filePath("Applications"), "Cursor.app", "com.todesktop.230313mzl4w4u92");

    // The bundle was written as com.microsoft.VSCode and is asked for in lower case, so
    // identifiers are compared without regard to case. It is also the one with a binary
    // Info.plist, and it lies in the second folder.
    EXPECT_EQ(ApplicationLookup::applicationPath("com.microsoft.vscode", roots), code);
    EXPECT_EQ(ApplicationLookup::applicationPath("com.todesktop.230313mzl4w4u92", roots), cursor);
    EXPECT_EQ(ApplicationLookup::applicationPath("com.googlecode.iterm2", roots), std::nullopt);
}

TEST_F(ApplicationLookupTest, BundleWithoutReadableInfoIsSkipped)
{
    // The desktop entry helper serves here just to put unreadable text where a bundle keeps its
    // Info.plist.
    testsupport::writeDesktopEntry(dir.filePath("Applications/Broken.app/Contents"), "Info.plist", "garbage");
    EXPECT_EQ(ApplicationLookup::applicationPath("com.microsoft.VSCode", roots), std::nullopt);
}

// The identifier does not occur in the entry: com.github.GitHubClient is matched to the file name
// github-desktop.desktop. An identifier without such a counterpart finds nothing.
TEST_F(ApplicationLookupTest, FindsTheDesktopEntryStandingForTheIdentifier)
{
    const QString entry = testsupport::writeDesktopEntry(dir.filePath("data/applications"),
        "github-desktop.desktop", testsupport::applicationEntry("github-desktop %U"));

    EXPECT_EQ(ApplicationLookup::applicationPath("com.github.GitHubClient", roots), entry);
    EXPECT_EQ(ApplicationLookup::applicationPath("org.example.unknown", roots), std::nullopt);
}

TEST_F(ApplicationLookupTest, BundleWinsOverDesktopEntry)
{
    testsupport::writeDesktopEntry(
        dir.filePath("data/applications"), "code.desktop", testsupport::applicationEntry("code"));
    const QString bundle
        = testsupport::writeBundle(dir.filePath("Applications"), "Code.app", "com.microsoft.VSCode");
    EXPECT_EQ(ApplicationLookup::applicationPath("com.microsoft.VSCode", roots), bundle);
}

// Both files are called code.desktop, so the one in data-home stands for both. Since it is hidden,
// the answer is no application, and the visible entry in data must not be used instead.
TEST_F(ApplicationLookupTest, HigherPrecedenceEntryMasksTheSameId)
{
    testsupport::writeDesktopEntry(
        dir.filePath("data/applications"), "code.desktop", testsupport::applicationEntry("code"));
    testsupport::writeDesktopEntry(dir.filePath("data-home/applications"), "code.desktop",
        testsupport::applicationEntry("code") + "Hidden=true\n");
    EXPECT_EQ(ApplicationLookup::applicationPath("com.microsoft.VSCode", roots), std::nullopt);
}

// Konsole is the only entry in the roots, so it is found for the iTerm2 identifier only if the
// lookup goes on past preferred equivalents that are absent.
TEST_F(ApplicationLookupTest, LaterEquivalentIsFoundWhenTheFirstIsAbsent)
{
    const QString konsole = testsupport::writeDesktopEntry(dir.filePath("data/applications"),
        "org.kde.konsole.desktop", testsupport::applicationEntry("konsole"));
    EXPECT_EQ(ApplicationLookup::applicationPath("com.googlecode.iterm2", roots), konsole);
}

TEST(ApplicationLookupRootsTest, FollowsTheXdgDataFolders)
{
    qputenv("XDG_DATA_HOME", "/tmp/data-home");
    qputenv("XDG_DATA_DIRS", "/one:/two/");
    const auto roots = ApplicationLookup::standardRoots();
    // The variables belong to the whole process, so they are removed as soon as the roots have
    // been read.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");

    // The data home comes first, then the data folders in their given order. The slash at the end
    // of "/two/" must not be doubled in "/two/applications".
    EXPECT_EQ(roots.desktopEntryFolders,
        QStringList({ "/tmp/data-home/applications", "/one/applications", "/two/applications" }));
    EXPECT_TRUE(roots.bundleFolders.contains("/Applications"));
    EXPECT_TRUE(roots.bundleFolders.contains("/System/Library/CoreServices"));
}
