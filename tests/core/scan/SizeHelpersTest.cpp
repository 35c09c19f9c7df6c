#include "scan/SizeHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <thread>

using namespace vellumtide;

namespace {

// Hands `part` over as soon as a helper is idle (they start with the object, not at once).
void handOverWhenIdle(SizeHelpers& helpers, std::function<void()> part)
{
    while (!helpers.tryHandOver(part))
        std::this_thread::yield();
}

TEST(SizeHelpersTest, TakesAPartOnlyWhileAHelperIsIdleAndRunsItElsewhere)
{
    SizeHelpers helpers(2);
    std::latch started(2);
    std::latch release(1);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    const auto blocking = [&] {
        {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        started.count_down();
        release.wait();
    };
    handOverWhenIdle(helpers, blocking);
    handOverWhenIdle(helpers, blocking);
    started.wait();

    bool ran = false;
    std::function<void()> third = [&ran] { ran = true; };
    EXPECT_FALSE(helpers.anyIdle());
    EXPECT_FALSE(helpers.tryHandOver(third)) << "both helpers are busy";
    ASSERT_TRUE(third) << "a refused part stays with its caller";
    third();
    EXPECT_TRUE(ran);
    release.count_down();
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST(SizeHelpersTest, PartsHandedOverRunBeforeTheHelpersEnd)
{
    std::atomic<int> ran = 0;
    {
        SizeHelpers helpers(3);
        for (int i = 0; i < 3; ++i)
            handOverWhenIdle(helpers, [&ran] { ++ran; });
    }
    EXPECT_EQ(ran, 3);
}

} // namespace
