#include "agents/AgentHistoryIndex.h"
#include "support/TestNames.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vellumtide;

struct NormalizeCase {
    const char* name;
    const char* path;
    const char* normalized;
};

class AgentHistoryIndexNormalizeTest : public testing::TestWithParam<NormalizeCase> { };

TEST_P(AgentHistoryIndexNormalizeTest, StandardizesWithoutResolvingLinks)
{
    EXPECT_EQ(AgentHistoryIndex::normalize(QString::fromUtf8(GetParam().path)),
        QString::fromUtf8(GetParam().normalized));
}

INSTANTIATE_TEST_SUITE_P(Table, AgentHistoryIndexNormalizeTest,
    testing::Values(NormalizeCase { "trailing_slash", "/Users/x/demo/", "/Users/x/demo" },
        NormalizeCase { "dot_dot_dot_and_double_slash", "/Users/x/./demo/../code//app", "/Users/x/code/app" },
        NormalizeCase { "root", "/", "/" },
#ifdef Q_OS_MACOS
        NormalizeCase { "inside_tmp", "/tmp/demo", "/private/tmp/demo" },
        NormalizeCase { "inside_var_folders", "/var/folders/a", "/private/var/folders/a" },
#else
        NormalizeCase { "inside_tmp", "/tmp/demo", "/tmp/demo" },
        NormalizeCase { "inside_var_folders", "/var/folders/a", "/var/folders/a" },
#endif
        NormalizeCase { "tmp_itself", "/tmp", "/tmp" },
        NormalizeCase { "already_private", "/private/tmp/x", "/private/tmp/x" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(AgentHistoryIndexTest, RelativePathsAreTakenAgainstTheCurrentFolder)
{
    const QString current = QDir::currentPath();
    EXPECT_EQ(
        AgentHistoryIndex::normalize(QStringLiteral("demo/home/")), current + QStringLiteral("/demo/home"));
    EXPECT_EQ(AgentHistoryIndex::normalize(QString()), current);
}
