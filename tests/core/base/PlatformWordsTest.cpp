/*
 * Checks the words shown for platform things, such as the computer, the password store and the
 * file manager. Most are fixed per platform. The freedesktop file manager is looked up from the
 * user's and the system's default-application lists and named after its desktop entry. One test
 * does this through the process environment, with the system folders pointed elsewhere, and a
 * table of cases does it through an explicit environment and a temporary root.
 */
#include "base/PlatformWords.h"

#include "support/ApplicationFixtures.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace vellumtide;
using PlatformWords::Platform;

TEST(PlatformWordsTest, MacKeepsItsOwnWords)
{
    EXPECT_EQ(PlatformWords::thisComputer(Platform::macOS), "this Mac");
    EXPECT_EQ(PlatformWords::operatingSystem(Platform::macOS), "macOS");
    EXPECT_EQ(PlatformWords::yourComputer(Platform::macOS), "your Mac");
    EXPECT_EQ(PlatformWords::passwordStore(Platform::macOS), "the Keychain");
    EXPECT_EQ(PlatformWords::fileManager(Platform::macOS), "Finder");
    EXPECT_EQ(PlatformWords::serverAddressShortcut(Platform::macOS), "Cmd+K");
    EXPECT_EQ(PlatformWords::terminal(Platform::macOS), "Terminal");
}

// The file manager is left out here because its name depends on what is installed and chosen; the
// tests below cover it.
TEST(PlatformWordsTest, FreedesktopWordsNameNoMac)
{
    EXPECT_EQ(PlatformWords::thisComputer(Platform::freedesktop), "this computer");
    EXPECT_EQ(PlatformWords::operatingSystem(Platform::freedesktop), "the system");
    EXPECT_EQ(PlatformWords::yourComputer(Platform::freedesktop), "your computer");
    EXPECT_EQ(PlatformWords::passwordStore(Platform::freedesktop), "the keyring");
    EXPECT_EQ(PlatformWords::serverAddressShortcut(Platform::freedesktop), "Ctrl+L");
    EXPECT_EQ(PlatformWords::terminal(Platform::freedesktop), "a terminal");
    EXPECT_EQ(PlatformWords::thisPlatform, Platform::freedesktop) << "these tests run on Linux";
}

namespace {

// Points the system-wide XDG folders at empty ones for the life of the object, so that only what a
// test writes into its home counts.
class IsolatedSystemFolders {
public:
    IsolatedSystemFolders()
    {
        for (const char* name : { "XDG_CONFIG_DIRS", "XDG_DATA_DIRS" }) {
            // Keeps an unset variable apart from one set to an empty value, so that the destructor
            // can bring back either state.
            m_saved.emplace_back(
                name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            // Points the variable at a folder of the same name inside the temporary one. It is not
            // created, so there is nothing in it to find.
            qputenv(name, QDir(m_dir.path()).filePath(name).toUtf8());
        }
    }
    // Restores the environment for the tests that follow in the same process.
    ~IsolatedSystemFolders()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

} // namespace

TEST(PlatformWordsTest, FreedesktopFileManagerIsTheDefaultOneByNameElseAGenericWord)
{
    test::TempHome home;
    IsolatedSystemFolders system;
    ASSERT_TRUE(home.isValid());
    EXPECT_EQ(PlatformWords::fileManager(Platform::freedesktop), "the file manager");

    // The choice alone names only an id, and the entry written next supplies the name. The
    // expected "Nemo" is the entry's Name, not its file name.
    home.writeFile(".config/mimeapps.list", "[Default Applications]\ninode/directory=nemo.desktop\n");
    testsupport::writeDesktopEntry(home.dataHome() + "/applications", "nemo.desktop",
        "[Desktop Entry]\nType=Application\nName=Nemo\nExec=nemo %U\n");
    EXPECT_EQ(PlatformWords::fileManager(Platform::freedesktop), "Nemo");
}

namespace {

// A root holding a home and the system's folders. Paths in `files` are relative to that root:
// home/.config, home/.local/share/applications, etc/xdg and usr/share/applications.
struct DefaultCase {
    // An empty currentDesktop leaves the variable unset. An expected nullopt means that no name
    // may be found.
    std::string name;
    std::map<QString, QByteArray> files;
    QString currentDesktop;
    std::optional<QString> expected;
};

// Ends with a line break inside the [Desktop Entry] group, so a case can append another key such
// as Hidden=true.
QByteArray entryNamed(const QByteArray& name)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=run %U\n";
}

// Takes one id or several separated by semicolons, in order of preference. The text/plain line in
// front makes sure that the right type is picked from the group.
QByteArray defaults(const QByteArray& ids)
{
    return "[Default Applications]\ntext/plain=gedit.desktop\ninode/directory=" + ids + "\n";
}

// Two installed file managers every case has.
const std::map<QString, QByteArray> installed {
    { "usr/share/applications/org.gnome.Nautilus.desktop", entryNamed("Files") },
    { "usr/share/applications/org.kde.dolphin.desktop", entryNamed("Dolphin") },
};

} // namespace

class DefaultFileManagerTest : public ::testing::TestWithParam<DefaultCase> { };

TEST_P(DefaultFileManagerTest, NamesTheFirstInstalledDefault)
{
    QTemporaryDir root;
    // Works on a copy of the shared entries. Inserting into a map keeps a key that is already
    // there, so a case can add files but cannot replace one of the two installed entries.
    std::map<QString, QByteArray> files = installed;
    files.insert(GetParam().files.begin(), GetParam().files.end());
    for (const auto& [path, contents] : files)
        testsupport::writeDesktopEntry(root.path(), path, contents);
    // Starts empty, so nothing from the machine running the test reaches the lookup. The user's
    // folders follow from HOME, as no XDG variable for them is set.
    QProcessEnvironment environment;
    environment.insert("HOME", root.filePath("home"));
    environment.insert("XDG_CONFIG_DIRS", root.filePath("etc/xdg"));
    environment.insert("XDG_DATA_DIRS", root.filePath("usr/share"));
    if (!GetParam().currentDesktop.isEmpty())
        environment.insert("XDG_CURRENT_DESKTOP", GetParam().currentDesktop);

    EXPECT_EQ(PlatformWords::defaultFileManagerName(environment), GetParam().expected);
}

// The cases fix the order of precedence. The user's list comes before the system's, a list for the
// current desktop before the general one in the same folder, and the MIME cache decides when no
// list does. With "ubuntu:GNOME" the gnome-mimeapps.list is read, so Nautilus wins and "Files" is
// the answer. An id without an installed entry is passed over:
// "pcmanfm.desktop;org.kde.dolphin.desktop;" gives "Dolphin". A hidden entry in the user's folder
// hides the system's entry of the same id, so the next id is taken.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultFileManagerTest,
    ::testing::Values(DefaultCase { "NothingChosen", {}, {}, std::nullopt },
        DefaultCase { "TheUsersChoice",
            { { "home/.config/mimeapps.list", defaults("org.kde.dolphin.desktop;") } }, {}, "Dolphin" },
        DefaultCase { "TheUsersChoiceBeforeTheSystems",
            { { "home/.config/mimeapps.list", defaults("org.kde.dolphin.desktop") },
                { "etc/xdg/mimeapps.list", defaults("org.gnome.Nautilus.desktop") } },
            {}, "Dolphin" },
        DefaultCase { "TheDesktopsOwnListBeforeTheGeneralOne",
            { { "etc/xdg/gnome-mimeapps.list", defaults("org.gnome.Nautilus.desktop") },
                { "etc/xdg/mimeapps.list", defaults("org.kde.dolphin.desktop") } },
            "ubuntu:GNOME", "Files" },
        DefaultCase { "AnotherDesktopsListIsIgnored",
            { { "etc/xdg/kde-mimeapps.list", defaults("org.kde.dolphin.desktop") },
                { "usr/share/applications/mimeapps.list", defaults("org.gnome.Nautilus.desktop") } },
            "GNOME", "Files" },
        DefaultCase { "AnUninstalledChoiceGivesWayToTheNextInTheList",
            { { "home/.config/mimeapps.list", defaults("pcmanfm.desktop;org.kde.dolphin.desktop;") } }, {},
            "Dolphin" },
        DefaultCase { "AListOfUninstalledChoicesGivesWayToTheNextList",
            { { "home/.config/mimeapps.list", defaults("pcmanfm.desktop") },
                { "usr/share/applications/mimeapps.list", defaults("org.gnome.Nautilus.desktop") } },
            {}, "Files" },
        DefaultCase { "AHiddenUserEntryMasksTheInstalledOne",
            { { "home/.config/mimeapps.list",
                  defaults("org.kde.dolphin.desktop;org.gnome.Nautilus.desktop") },
                { "home/.local/share/applications/org.kde.dolphin.desktop",
                    entryNamed("Dolphin") + "Hidden=true\n" } },
            {}, "Files" },
        DefaultCase { "OtherGroupsAndTypesAreNoChoice",
            { { "home/.config/mimeapps.list",
                "[Added Associations]\ninode/directory=org.kde.dolphin.desktop;\n[Default Applications]\n"
                "inode/directory-x=org.kde.dolphin.desktop\n" } },
            {}, std::nullopt },
        DefaultCase { "WithoutAChoiceTheMimeCacheDecides",
            { { "usr/share/applications/mimeinfo.cache",
                "[MIME Cache]\ninode/directory=thunar.desktop;org.gnome.Nautilus.desktop;\n" } },
            {}, "Files" },
        DefaultCase { "AnEntryWithoutANameIsNoAnswer",
            { { "home/.config/mimeapps.list", defaults("nameless.desktop") },
                { "usr/share/applications/nameless.desktop",
                    "[Desktop Entry]\nType=Application\nExec=x\n" } },
            {}, std::nullopt }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });
