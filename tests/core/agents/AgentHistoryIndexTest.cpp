#include "agents/AgentHistoryIndex.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vellumtide;

struct NormalizeCase {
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
    testing::Values(NormalizeCase { "/Users/x/demo/", "/Users/x/demo" },
        NormalizeCase { "/Users/x/./demo/../code//app", "/Users/x/code/app" }, NormalizeCase { "/", "/" },
#ifdef Q_OS_MACOS
        NormalizeCase { "/tmp/demo", "/private/tmp/demo" },
        NormalizeCase { "/var/folders/a", "/private/var/folders/a" },
#else
        NormalizeCase { "/tmp/demo", "/tmp/demo" }, NormalizeCase { "/var/folders/a", "/var/folders/a" },
#endif
        NormalizeCase { "/tmp", "/tmp" }, NormalizeCase { "/private/tmp/x", "/private/tmp/x" }));

TEST(AgentHistoryIndexTest, RelativePathsAreTakenAgainstTheCurrentFolder)
{
    const QString current = QDir::currentPath();
    EXPECT_EQ(
        AgentHistoryIndex::normalize(QStringLiteral("demo/home/")), current + QStringLiteral("/demo/home"));
    EXPECT_EQ(AgentHistoryIndex::normalize(QString()), current);
}
