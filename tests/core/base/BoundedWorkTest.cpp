// A wait bounded by silence: a work that keeps telling where it stands is waited for past the bound, one that
// stops is given up on where it stopped, and a stop ends either at once.

#include "base/BoundedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>
#include <thread>

using namespace vellumtide;
using namespace std::chrono_literals;

namespace {

// A work of `steps` steps, each `step` long, that then hangs at "stuck" until `released` (or the end of the
// test's patience): as a walk through a large tree that meets a file system that stopped answering.
auto steppingWork(int steps, std::chrono::milliseconds step, std::shared_ptr<std::atomic<bool>> released)
{
    return [steps, step, released](const BoundedWork::Place& place) {
        for (int at = 0; at < steps; ++at) {
            place.keepGoing();
            place.at("folder " + QByteArray::number(at));
            std::this_thread::sleep_for(step);
        }
        place.at("stuck");
        for (int wait = 0; !*released && wait < 6000; ++wait)
            std::this_thread::sleep_for(10ms);
        return steps;
    };
}

TEST(BoundedWorkTest, AWorkThatKeepsAdvancingIsWaitedForPastTheBound)
{
    const auto released = std::make_shared<std::atomic<bool>>(true);
    // Twenty steps of 0.1 s: twice the bound in all, never a tenth of it without a step.
    const auto work = BoundedWork::start<int>(steppingWork(20, 100ms, released));

    const BoundedWork::Outcome<int> outcome = BoundedWork::waitWhileAdvancing(work, 1, {});

    EXPECT_EQ(outcome.ending, BoundedWork::Ending::finished);
    EXPECT_EQ(outcome.result, 20);
}

TEST(BoundedWorkTest, AWorkThatStopsAdvancingIsGivenUpOnWhereItStopped)
{
    const auto released = std::make_shared<std::atomic<bool>>(false);
    const auto work = BoundedWork::start<int>(steppingWork(3, 100ms, released));

    const BoundedWork::Outcome<int> outcome = BoundedWork::waitWhileAdvancing(work, 0.5, {});
    *released = true;

    EXPECT_EQ(outcome.ending, BoundedWork::Ending::timedOut);
    EXPECT_EQ(outcome.place, "stuck");
}

TEST(BoundedWorkTest, AStopEndsTheWaitOfAWorkStillAdvancing)
{
    const auto released = std::make_shared<std::atomic<bool>>(false);
    const auto work = BoundedWork::start<int>(steppingWork(6000, 10ms, released));
    std::stop_source stop;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });

    const BoundedWork::Outcome<int> outcome = BoundedWork::waitWhileAdvancing(work, 600, stop.get_token());
    stopper.join();
    *released = true;

    EXPECT_EQ(outcome.ending, BoundedWork::Ending::stopped);
}

} // namespace
