#include "git/GitClient.h"
#include "support/FakeTools.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;

TEST(GitClientTest, RunsGitWithFixedOptionsAndSafeEnvironment)
{
    test::FakeTools tools;
    // Prints each argument behind "arg:" and then the environment, so one output shows both.
    tools.add("git", "printf 'arg:%s\\n' \"$@\"; env\n");
    // Inherited, these two would point git at another repository and inject settings.
    qputenv("GIT_DIR", "/elsewhere/.git");
    qputenv("GIT_CONFIG_PARAMETERS", "'core.fsmonitor'='touch /tmp/owned'");
    const ProcessResult result = GitClient::run({ "status", "--porcelain=v2" }, "/some folder");
    qunsetenv("GIT_DIR");
    qunsetenv("GIT_CONFIG_PARAMETERS");

    const QStringList lines = result.outputText().split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression("^arg:")),
        (QStringList { "arg:-C", "arg:/some folder", "arg:-c", "arg:core.quotepath=off", "arg:-c",
            "arg:core.fsmonitor=false", "arg:-c", "arg:log.showSignature=false", "arg:status",
            "arg:--porcelain=v2" }));
    EXPECT_TRUE(lines.contains("GIT_OPTIONAL_LOCKS=0"));
    EXPECT_TRUE(lines.contains("GIT_TERMINAL_PROMPT=0"));
    EXPECT_TRUE(lines.filter(QRegularExpression("^GIT_(DIR|CONFIG_PARAMETERS)=")).isEmpty());
}

TEST(GitClientTest, NonZeroExitIsAResult)
{
    const QTemporaryDir plain;
    const ProcessResult result = GitClient::run({ "status" }, plain.path());
    // 128 is git's exit code for a fatal error.
    EXPECT_EQ(result.exitCode, 128);
    EXPECT_TRUE(result.errorText().contains("not a git repository"));
}

TEST(GitClientTest, EntriesSplitAtNulAndDropEmptyPieces)
{
    // The length is given because the text holds NULs: 3 + 2 + 10 + 1 + 4 + 1 = 21 bytes. The lone
    // 0xff is not UTF-8 and becomes U+FFFD.
    EXPECT_EQ(GitClient::entries(QByteArray("a b\0\0line\nbreak\0bad\xff\0", 21)),
        (QStringList { "a b", "line\nbreak", QString("bad") + QChar(0xFFFD) }));
    EXPECT_TRUE(GitClient::entries({}).isEmpty());
}
