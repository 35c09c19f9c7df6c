#include "agents/AgentViews.h"

#include <gtest/gtest.h>

using mossgate::UnsyncedWorkCard;
using vellumtide::GitStatus;

TEST(UnsyncedWorkCardTest, WarningsNameThisComputerRatherThanAMac)
{
    EXPECT_EQ(UnsyncedWorkCard::headline(GitStatus::noUpstream()),
        "This branch tracks no remote branch, so its commits may exist only on this computer.");
    EXPECT_EQ(UnsyncedWorkCard::headline(GitStatus::upstreamGone()),
        "The upstream branch is gone, so this branch's commits may exist only on this computer.");
}
