/*
 * Runs a step on a second thread while the calling thread keeps processing events, so that a step
 * waiting for a call queued to the main thread can finish.
 */
#include "support/WorkerCall.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vellumtide::test {

std::optional<QString> callFromWorker(const std::function<void()>& step)
{
    std::optional<QString> failure;
    std::atomic<bool> returned = false;
    std::thread worker([&] {
        try {
            step();
        } catch (const Error& error) {
            failure = error.message();
        }
        returned = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 10000));
    worker.join();
    return failure;
}

} // namespace vellumtide::test
