#include "widgets/SharedFormatting.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace mossgate;
using vellumtide::GitStatus;

struct LabelCase {
    GitStatus status;
    const char* label;
};

class GitStatusLabelTest : public testing::TestWithParam<LabelCase> { };

TEST_P(GitStatusLabelTest, ReadsAsPlainLowerCaseText)
{
    EXPECT_EQ(gitStatusLabel(GetParam().status), QString::fromUtf8(GetParam().label));
}

INSTANTIATE_TEST_SUITE_P(Table, GitStatusLabelTest,
    testing::Values(LabelCase { GitStatus::dirty(1), "1 uncommitted change" },
        LabelCase { GitStatus::dirty(0), "git state unknown" },
        LabelCase { GitStatus::dirty(12), "12 uncommitted changes" },
        LabelCase { GitStatus::aheadOfRemote(1), "1 unpushed commit" },
        LabelCase { GitStatus::aheadOfRemote(3), "3 unpushed commits" },
        LabelCase { GitStatus::notARepo(), "not a git repo" },
        LabelCase { GitStatus::fullySynced(), "fully synced" },
        LabelCase { GitStatus::noUpstream(), "no upstream branch" },
        LabelCase { GitStatus::upstreamGone(), "upstream gone" },
        LabelCase { GitStatus::noRemote(), "no remote" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.label); });
