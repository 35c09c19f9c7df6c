/*
 * Checks where external tools are looked for and which location wins. Candidates are tried in
 * order, a folder named by an environment variable comes before the fixed locations, and a file
 * there counts only if it is executable. Looking a tool up may give nothing, whereas asking for
 * its path still yields a fixed one. FakeTools sets the variable for its own lifetime.
 */
#include "base/ToolPaths.h"
#include "base/ProcessRunner.h"
#include "support/FakeTools.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using ToolPaths::Tool;

TEST(ToolPathsTest, SpecifiedLocationComesFirstThenThisPlatforms)
{
    EXPECT_EQ(ToolPaths::candidates(Tool::git), QStringList { "/usr/bin/git" });
    // The comparison includes the order, which is the order of preference. The parentheses keep
    // the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(ToolPaths::candidates(Tool::tar), (QStringList { "/usr/bin/tar", "/bin/tar" }));
    EXPECT_EQ(ToolPaths::name(Tool::xdgOpen), "xdg-open");
}

TEST(ToolPathsTest, HomeRelativeLocationsFollowTheHomeFolder)
{
    const QTemporaryDir home;
    const QByteArray previous = qgetenv("HOME");
    // HOME is changed only around this one lookup and put back before the checks, so a failing
    // check cannot leave it altered.
    qputenv("HOME", QFile::encodeName(home.path()));
    const QStringList docker = ToolPaths::candidates(Tool::docker);
    qputenv("HOME", previous);
    EXPECT_EQ(docker.indexOf(home.filePath(".docker/bin/docker")), 3);
    EXPECT_EQ(docker.indexOf(home.filePath(".orbstack/bin/docker")), 4);
}

TEST(ToolPathsTest, RealProgramIsFoundAtItsFixedPath)
{
    EXPECT_EQ(ToolPaths::find(Tool::sh), "/bin/sh");
    EXPECT_EQ(ToolPaths::path(Tool::git), "/usr/bin/git");
}

TEST(ToolPathsTest, ToolsFolderReplacesTheProgram)
{
    test::FakeTools tools;
    // The script echoes its arguments, so the output below shows that the fake ran and received
    // "status".
    const QString fake = tools.add("git", "echo 'fake git' \"$@\"\n");
    ASSERT_EQ(ToolPaths::path(Tool::git), fake);
    EXPECT_EQ(ProcessRunner::run(ToolPaths::path(Tool::git), { "status" }, std::nullopt, {}, 30).outputText(),
        "fake git status\n");
}

TEST(ToolPathsTest, ToolsFolderWithoutTheToolFallsBack)
{
    test::FakeTools tools;
    // This file heads the candidates but cannot be run, so the search moves on to /bin/sh. git is
    // absent from the folder altogether and falls back the same way.
    tools.addNonExecutable("sh");
    tools.add("docker", "exit 0\n");
    EXPECT_EQ(ToolPaths::candidates(Tool::sh).first(), QDir(tools.folder()).filePath("sh"));
    EXPECT_EQ(ToolPaths::path(Tool::sh), "/bin/sh");
    EXPECT_EQ(ToolPaths::path(Tool::git), "/usr/bin/git");
}

TEST(ToolPathsTest, MissingToolHasNoLocationButKeepsItsFixedPath)
{
    test::FakeTools tools;
    tools.addNonExecutable("hdiutil");
    // With the real tool installed the lookup would rightly succeed, so the case has no meaning
    // there.
    if (QFile::exists("/usr/bin/hdiutil")) GTEST_SKIP() << "this system has the real tool";
    EXPECT_EQ(ToolPaths::find(Tool::hdiutil), std::nullopt);
    EXPECT_EQ(ToolPaths::path(Tool::hdiutil), "/usr/bin/hdiutil");
}

TEST(FakeToolsTest, RestoresTheEarlierToolsFolder)
{
    qputenv(ToolPaths::toolsFolderVariable, "/earlier");
    {
        test::FakeTools tools;
        EXPECT_EQ(qEnvironmentVariable(ToolPaths::toolsFolderVariable), tools.folder());
    }
    EXPECT_EQ(qEnvironmentVariable(ToolPaths::toolsFolderVariable), "/earlier");
    qunsetenv(ToolPaths::toolsFolderVariable);
    {
        test::FakeTools tools;
    }
    // A variable that was unset before must be unset again, not left behind with an empty value.
    EXPECT_FALSE(qEnvironmentVariableIsSet(ToolPaths::toolsFolderVariable));
}
