/*
 * Checks the label and the colour shown for a git status, both worked out from the same two
 * inputs, the status and the number of stashes. One table drives a single parameterized test, so a
 * new status needs only a new row.
 */
#include "widgets/SharedFormatting.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace mossgate;
using vellumtide::GitStatus;

struct LabelCase {
    GitStatus status;
    const char* label;
    // The defaults, no stash and secondary text colour, suit the rows that need no attention and
    // may leave both out.
    int stashCount = 0;
    Color color = Color::textSecondary;
};

class GitStatusLabelTest : public testing::TestWithParam<LabelCase> { };

TEST_P(GitStatusLabelTest, ReadsAsPlainLowerCaseText)
{
    EXPECT_EQ(gitStatusLabel(GetParam().status, GetParam().stashCount), QString::fromUtf8(GetParam().label));
    EXPECT_EQ(gitStatusColor(GetParam().status, GetParam().stashCount), GetParam().color);
}

// Rows cover singular and plural, and which fact wins: 12 changes with 2 stashes still read as
// changes, while a synced repository with 1 stash reads "1 stash". Test names come from the
// labels, and the suite needs them to be unique.
INSTANTIATE_TEST_SUITE_P(Table, GitStatusLabelTest,
    testing::Values(LabelCase { GitStatus::dirty(1), "1 uncommitted change", 0, Color::warning },
        LabelCase { GitStatus::dirty(0), "git state unknown", 0, Color::warning },
        LabelCase { GitStatus::dirty(12), "12 uncommitted changes", 2, Color::warning },
        LabelCase { GitStatus::aheadOfRemote(1), "1 unpushed commit", 0, Color::neutral },
        LabelCase { GitStatus::aheadOfRemote(3), "3 unpushed commits", 0, Color::neutral },
        LabelCase { GitStatus::notARepo(), "not a git repo" },
        LabelCase { GitStatus::fullySynced(), "fully synced", 0, Color::success },
        // A stash is work that exists only here, as the whole-project check says.
        LabelCase { GitStatus::fullySynced(), "1 stash", 1, Color::neutral },
        LabelCase { GitStatus::fullySynced(), "2 stashes", 2, Color::neutral },
        LabelCase { GitStatus::noUpstream(), "no upstream branch" },
        LabelCase { GitStatus::upstreamGone(), "upstream gone", 0, Color::warning },
        LabelCase { GitStatus::noRemote(), "no remote" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.label); });
