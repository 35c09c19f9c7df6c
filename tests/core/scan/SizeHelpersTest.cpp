/*
 * Checks how SizeHelpers takes work from other threads: tryHandOver accepts a part only while a
 * helper is free for it, and otherwise leaves it with the caller, who can run it. Latches hold
 * helpers and walkers in a known state while the refusals are checked, and leaving a scope ends
 * the helpers before results are counted.
 */
#include "scan/SizeHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <thread>
#include <vector>

using namespace vellumtide;

namespace {

// Hands `part` over as soon as a helper is idle (they start with the object, not at once).
void handOverWhenIdle(SizeHelpers& helpers, std::function<void()> part)
{
    // A refused part stays in `part`, so the same object can be offered again; with no helper ever
    // idle this loop would not end.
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
    // Calling an empty std::function throws, so this has to hold before the part is run here.
    ASSERT_TRUE(third) << "a refused part stays with its caller";
    third();
    EXPECT_TRUE(ran);
    release.count_down();
    // Read without the mutex: both inserts came before the count-downs that started.wait() waited
    // for.
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST(SizeHelpersTest, TakesNoPartWhileAsManyThreadsWalkAsThereAreHelpers)
{
    SizeHelpers helpers(2);
    std::function<void()> part = [] {};
    const SizeHelpers::Walking first(&helpers);
    const SizeHelpers::Walking nested(&helpers); // the same thread counts once
    std::latch walking(1);
    std::latch release(1);
    std::jthread second([&] {
        const SizeHelpers::Walking other(&helpers);
        walking.count_down();
        release.wait();
    });
    walking.wait();
    // Helpers may still be starting at the first attempts, so a single refusal would prove little.
    for (int attempt = 0; attempt < 100; ++attempt) {
        EXPECT_FALSE(helpers.tryHandOver(part)) << "two threads walk beside two idle helpers";
        std::this_thread::yield();
    }
    ASSERT_TRUE(part);
    release.count_down();
    second.join();
    // Were `nested` counted beside `first`, two would still walk and this would never return.
    handOverWhenIdle(helpers, part); // one walks: a helper takes the part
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

// Threads that walk offer parts all the time and run themselves what no helper takes; each part runs once.
TEST(SizeHelpersTest, EveryPartRunsOnceWhileManyThreadsOfferThem)
{
    constexpr int offering = 6;
    constexpr int partsEach = 2000;
    std::vector<std::atomic<int>> runs(offering * partsEach);
    std::atomic<int> handedOver = 0;
    {
        SizeHelpers helpers(3);
        // Declared after the helpers, so the offering threads are joined before the helpers end.
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < offering; ++thread)
            threads.emplace_back([&, thread] {
                for (int index = 0; index < partsEach; ++index) {
                    // Each part has its own slot: thread 2, index 5 adds to slot 4005.
                    std::function<void()> part
                        = [&runs, slot = thread * partsEach + index] { ++runs[size_t(slot)]; };
                    if (helpers.tryHandOver(part))
                        ++handedOver;
                    else
                        part();
                }
            });
    }
    // Without this the test could pass with every part run by its own offerer.
    EXPECT_GT(handedOver, 0);
    for (size_t slot = 0; slot < runs.size(); ++slot)
        ASSERT_EQ(runs[slot], 1) << "part " << slot;
}

} // namespace
