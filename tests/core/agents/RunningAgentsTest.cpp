#include "agents/RunningAgents.h"
#include "support/FakeTools.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

struct LsofCase {
    const char* name;
    QByteArray fields;
    std::optional<QString> agent;
};

class RunningAgentsParseTest : public testing::TestWithParam<LsofCase> { };

} // namespace

TEST_P(RunningAgentsParseTest, FindsOnlyAnAgentWorkingInOrBelowAFolder)
{
    EXPECT_EQ(RunningAgents::agentIn(GetParam().fields, { "/h/app", "/h/Code/app" }), GetParam().agent);
}

INSTANTIATE_TEST_SUITE_P(RunningAgents, RunningAgentsParseTest,
    testing::Values(LsofCase { "claude in the old folder", "p10\ncclaude\nfcwd\nn/h/app\n", "claude" },
        LsofCase {
            "codex below the new folder", "p1\ncbash\nn/h/app\np2\nccodex\nn/h/Code/app/web\n", "codex" },
        LsofCase { "claude in a sibling folder", "p10\ncclaude\nn/h/apple\n", std::nullopt },
        LsofCase { "another program in the folder", "p10\ncclaude-helper\nn/h/app\n", std::nullopt },
        LsofCase { "nothing listed", "", std::nullopt }),
    [](const auto& info) { return test::caseName(info.param.name); });

// An lsof that can't answer must not pass for "no agent here": the relink waits, as for a running agent.
TEST(RunningAgents, AnLsofThatCannotAnswerLeavesTheFoldersUnchecked)
{
    test::FakeTools tools;
    tools.add("lsof", "echo 'p1'; echo 'cclaude'; echo 'n/h/app'; exit 1\n");
    EXPECT_EQ(RunningAgents::probe()({ "/h/app" }), "claude"); // exit 1: some process could not be read
    tools.add("lsof", "echo 'p1'; echo 'cbash'; echo 'n/h/app'; exit 1\n");
    EXPECT_EQ(RunningAgents::probe()({ "/h/app" }), std::nullopt);
    tools.add("lsof", "exit 2\n");
    EXPECT_EQ(RunningAgents::probe()({ "/h/app" }), RunningAgents::unchecked());
    tools.add("lsof", "sleep 5\n");
    EXPECT_EQ(RunningAgents::probe(0.2)({ "/h/app" }), RunningAgents::unchecked());
}
