/*
 * Checks how DesktopEntry reads a .desktop file, decides whether it can be launched and builds a
 * command from its Exec line. The command tests fill in an entry by hand and call commandLine with
 * a list of folders. The reading tests write a file to a temporary folder, pass its path to
 * DesktopEntry::read and look at the fields or at isLaunchable. Two parameterised suites hold the
 * tables of Exec lines and of launch conditions.
 */
#include "platform/DesktopEntry.h"
#include "support/ApplicationFixtures.h"
#include "support/TestNames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;

struct ExecCase {
    const char* name;
    const char* exec;
    QStringList expected;
};

class DesktopEntryExecTest : public ::testing::TestWithParam<ExecCase> { };

// Name, icon and path are filled in because the codes %c, %i and %k draw on them. The folder has a
// space in its name, which shows that it stays one argument without any quoting.
TEST_P(DesktopEntryExecTest, BuildsTheCommandForOneFolder)
{
    DesktopEntry entry;
    entry.path = "/apps/tool.desktop";
    entry.name = "Tool";
    entry.icon = "tool";
    entry.exec = GetParam().exec;

    EXPECT_EQ(entry.commandLine({ "/work/my project" }), std::optional(GetParam().expected));
}

// %i becomes two arguments, "--icon" and "tool", while %c is filled in within its argument to give
// "--title=Tool". "100%%" becomes "100%", and %d leaves no argument behind, not even an empty one.
// Without a code for files, as in gnome-terminal, the folder is dropped. Inside quotes a backslash
// escapes the quote, dollar and backslash, so \\d is read as \d.
INSTANTIATE_TEST_SUITE_P(Cases, DesktopEntryExecTest,
    ::testing::Values(ExecCase { "files_code", "/usr/share/code/code --unity-launch %F",
                          { "/usr/share/code/code", "--unity-launch", "/work/my project" } },
        ExecCase { "urls_code", "github-desktop %U", { "github-desktop", "/work/my project" } },
        ExecCase { "file_code", "cursor %f", { "cursor", "/work/my project" } },
        ExecCase { "no_code", "gnome-terminal", { "gnome-terminal" } },
        ExecCase { "quoted_program", "\"/opt/My Tool/run\" --open %u",
            { "/opt/My Tool/run", "--open", "/work/my project" } },
        ExecCase { "escapes_inside_quotes", R"(sh "a \"b\" \$c \\d")", { "sh", R"(a "b" $c \d)" } },
        ExecCase { "icon_name_location_and_percent", "tool %i --title=%c %k 100%% %d",
            { "tool", "--icon", "tool", "--title=Tool", "/apps/tool.desktop", "100%" } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(DesktopEntryTest, MalformedExecGivesNoCommand)
{
    DesktopEntry entry;
    entry.exec = "\"unterminated %f";
    EXPECT_EQ(entry.commandLine({ "/x" }), std::nullopt);
    entry.exec = "   ";
    EXPECT_EQ(entry.commandLine({ "/x" }), std::nullopt);
}

// These lines are well formed, but every code in them expands to nothing: %F has no folder to
// stand for, and %d and %D give no argument even with one. An empty command is reported as none,
// so callers need not check for a missing program.
TEST(DesktopEntryTest, ExecOfFieldCodesThatGiveNothingIsNoCommand)
{
    DesktopEntry entry;
    entry.exec = "%F";
    EXPECT_EQ(entry.commandLine({}), std::nullopt);
    entry.exec = "%d %D";
    EXPECT_EQ(entry.commandLine({ "/x" }), std::nullopt);
}

TEST(DesktopEntryTest, ReadsOnlyTheMainGroupAndUnlocalisedKeys)
{
    QTemporaryDir dir;
    // The file itself holds "tool\s--flag %F", and the format's \s stands for a space. Name[de]
    // comes before Name and the action group repeats Exec, Name and NoDisplay, so taking the first
    // or the last value seen would fail.
    const QString path = testsupport::writeDesktopEntry(dir.path(), "tool.desktop",
        "# comment\n[Desktop Entry]\nType=Application\nName[de]=Werkzeug\nName=Tool\n"
        "Exec=tool\\s--flag %F\nIcon=tool\nMimeType=inode/directory;x-scheme-handler/tool;\nNoDisplay=true\n"
        "StartupWMClass=tool-main\n[Desktop Action new]\nExec=other\nName=Other\nNoDisplay=false\n");

    const std::optional<DesktopEntry> entry = DesktopEntry::read(path);

    ASSERT_TRUE(entry);
    // The values are given by position, so a new member in the middle of DesktopEntry would shift
    // those after it.
    EXPECT_EQ(*entry,
        (DesktopEntry { path, "Application", "Tool", "tool", "tool --flag %F", QString(), false,
            { "inode/directory", "x-scheme-handler/tool" }, true, "tool-main" }));
    // NoDisplay=true keeps an entry out of menus but does not stop it from being launched.
    EXPECT_TRUE(entry->isLaunchable());
}

// A file without the main group and a file that does not exist give the same answer, an empty
// optional.
TEST(DesktopEntryTest, FileWithoutMainGroupIsNoEntry)
{
    QTemporaryDir dir;
    EXPECT_EQ(
        DesktopEntry::read(testsupport::writeDesktopEntry(dir.path(), "x.desktop", "[Other]\nExec=x\n")),
        std::nullopt);
    EXPECT_EQ(DesktopEntry::read(dir.filePath("missing.desktop")), std::nullopt);
}

struct LaunchableCase {
    const char* name;
    const char* extraLines;
    bool launchable;
};

class DesktopEntryLaunchableTest : public ::testing::TestWithParam<LaunchableCase> { };

TEST_P(DesktopEntryLaunchableTest, DecidesFromTypeHiddenAndTryExec)
{
    QTemporaryDir dir;
    // The extra lines are appended below the group header, so they count as keys of the main
    // group.
    QByteArray contents = "[Desktop Entry]\nName=Tool\n";
    contents += GetParam().extraLines;
    const auto entry = DesktopEntry::read(testsupport::writeDesktopEntry(dir.path(), "t.desktop", contents));
    // Reading succeeds even for entries that cannot be launched; the decision belongs to
    // isLaunchable alone.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->isLaunchable(), GetParam().launchable);
}

// TryExec is checked as a file when it is a path and searched for on PATH when it is a bare name,
// as /bin/sh and sh show. A missing TryExec program rules the entry out although its Exec line is
// present.
INSTANTIATE_TEST_SUITE_P(Cases, DesktopEntryLaunchableTest,
    ::testing::Values(LaunchableCase { "application", "Type=Application\nExec=tool\n", true },
        LaunchableCase { "hidden", "Type=Application\nExec=tool\nHidden=true\n", false },
        LaunchableCase { "link", "Type=Link\nExec=tool\n", false },
        LaunchableCase { "no_exec", "Type=Application\n", false },
        LaunchableCase { "try_exec_path_present", "Type=Application\nExec=tool\nTryExec=/bin/sh\n", true },
        LaunchableCase { "try_exec_name_on_path", "Type=Application\nExec=tool\nTryExec=sh\n", true },
        LaunchableCase {
            "try_exec_path_missing", "Type=Application\nExec=tool\nTryExec=/nonexistent/tool\n", false },
        LaunchableCase {
            "try_exec_name_missing", "Type=Application\nExec=tool\nTryExec=no-such-program-here\n", false }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });
