/*
 * Checks how the home folder is chosen: a table feeds argument lists to homeOverride and compares
 * the folder it takes after --home, while a separate test changes HOME and reads
 * resolvedHomeDirectory after each change. Expected paths are absolute and have no trailing slash.
 * The last test alters the environment of the whole process, so it has to put the old value back.
 */
#include "services/HomeDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mossgate;

namespace {

struct OverrideCase {
    const char* name;
    QStringList arguments;
    std::optional<QString> home;
};

const QString executable = QStringLiteral("/Applications/Mossgate Dadov.app/Contents/MacOS/Mossgate Dadov");

#ifdef Q_OS_MACOS
// On macOS /tmp is a link to /private/tmp, so this expectation shows that an override has its
// links resolved.
const QString tmpDemo = QStringLiteral("/private/tmp/demo");
#else
const QString tmpDemo = QStringLiteral("/tmp/demo");
#endif

} // namespace

class HomeOverrideTest : public testing::TestWithParam<OverrideCase> { };

TEST_P(HomeOverrideTest, TakesTheFolderAfterTheFirstHomeOption)
{
    EXPECT_EQ(homeOverride(GetParam().arguments), GetParam().home);
}

// The argument after the option is taken whatever it looks like: --scan-root becomes a folder
// under the current one, and /b is ignored. The search includes the very first argument, as the
// last row has no executable before the option.
INSTANTIATE_TEST_SUITE_P(Table, HomeOverrideTest,
    testing::Values(OverrideCase { "absent", { executable, "--scan-root", "/x" }, std::nullopt },
        OverrideCase { "last", { executable, "--home" }, std::nullopt },
        OverrideCase { "equalsFormIgnored", { executable, "--home=/Users/x" }, std::nullopt },
        OverrideCase { "caseSensitive", { executable, "--HOME", "/Users/x" }, std::nullopt },
        OverrideCase { "given", { executable, "--home", "/Users/x/demo" }, QStringLiteral("/Users/x/demo") },
        OverrideCase {
            "trailingSlash", { executable, "--home", "/Users/x/demo/" }, QStringLiteral("/Users/x/demo") },
        OverrideCase { "firstWins", { executable, "--home", "/a", "--home", "/b" }, QStringLiteral("/a") },
        OverrideCase { "valueIsAnything", { executable, "--home", "--scan-root", "/b" },
            QDir::currentPath() + QStringLiteral("/--scan-root") },
        OverrideCase { "relative", { executable, "--home", "demo/home" },
            QDir::currentPath() + QStringLiteral("/demo/home") },
        OverrideCase { "underTmp", { executable, "--home", "/tmp/demo" }, tmpDemo },
        OverrideCase { "executableSearched", { "--home", "/a" }, QStringLiteral("/a") }),
    [](const testing::TestParamInfo<OverrideCase>& info) { return info.param.name; });

TEST(HomeDirectoryTest, NoOverrideInThisProcess)
{
    EXPECT_FALSE(homeOverride().has_value());
}

TEST(HomeDirectoryTest, FollowsTheUserHomeAtEachCallWithoutResolvingLinks)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir("real"));
    ASSERT_TRUE(QFile::link(root.path() + "/real", root.path() + "/link"));
    const QByteArray saved = qgetenv("HOME");

    qputenv("HOME", (root.path() + "/link/").toUtf8());
    const QString viaLink = resolvedHomeDirectory();
    qputenv("HOME", (root.path() + "/real").toUtf8());
    const QString real = resolvedHomeDirectory();
    // Both results are held by now, so HOME goes back before the checks and later tests see the
    // old value.
    qputenv("HOME", saved);

    EXPECT_EQ(viaLink, root.path() + "/link");
    EXPECT_EQ(real, root.path() + "/real");
}
