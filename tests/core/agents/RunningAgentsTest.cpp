#include "agents/RunningAgents.h"
#include "support/HoldingProcess.h"
#include "support/TestNames.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using vellumtide::test::HoldingProcess;

namespace {

struct AgentCase {
    const char* name;
    const char* command; // the process working in <root>/<folder>/web
    QString folder;
    std::optional<QString> agent;
};

class RunningAgentsTest : public testing::TestWithParam<AgentCase> { };

} // namespace

// Told by the folder's identity, never by a tool's escaped text: a newline or a name past ASCII is the
// folder it is, a sibling with a longer name is another.
TEST_P(RunningAgentsTest, FindsOnlyAnAgentWorkingInOrBelowAFolder)
{
    QTemporaryDir root;
    const AgentCase& row = GetParam();
    const QString folder = root.filePath(row.folder);
    ASSERT_TRUE(QDir().mkpath(folder + "/web"));
    ASSERT_TRUE(QDir().mkpath(folder + "le"));
    HoldingProcess worker(QLatin1String(row.command), folder + "/web");
    ASSERT_TRUE(worker.isRunning());
    EXPECT_EQ(RunningAgents::probe()({ root.filePath("gone"), folder }), row.agent);
    EXPECT_EQ(RunningAgents::probe()({ folder + "le" }), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(RunningAgents, RunningAgentsTest,
    testing::Values(AgentCase { "claude below the folder", "claude", "app", "claude" },
        AgentCase { "codex in a folder whose name holds a newline", "codex", "new\nline", "codex" },
        AgentCase { "claude in a folder named past ASCII", "claude",
            QStringLiteral("na\u00EFve \u65E5\u672C"), "claude" },
        AgentCase { "another program in the folder", "claude-helper", "app", std::nullopt },
        AgentCase { "a shell in the folder", "bash", "app", std::nullopt }),
    [](const auto& info) { return test::caseName(info.param.name); });

// A check that can't answer must not pass for "no agent here": the relink waits, as for a running agent.
TEST(RunningAgents, ACheckThatCannotAnswerLeavesTheFoldersUnchecked)
{
    QTemporaryDir root;
    EXPECT_EQ(RunningAgents::probe(0)({ root.path() }), RunningAgents::unchecked());
}
