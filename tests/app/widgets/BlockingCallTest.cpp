/*
 * Checks a wrapper that lets a worker thread run a step on the main thread and wait for it. Each
 * test makes the call on the main thread, runs it from a worker and looks at the error message
 * that comes back, where nullopt means success.
 */
#include "widgets/BlockingCall.h"

#include "support/WorkerCall.h"

#include "base/CancellationError.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace mossgate;
using vellumtide::test::callFromWorker;

namespace {

TEST(BlockingCall, RunsTheStepOnTheMainThreadBeforeTheWorkerGoesOn)
{
    QObject context;
    QThread* ranOn = nullptr;
    const auto call = blockingCall(&context, [&] { ranOn = QThread::currentThread(); });

    EXPECT_EQ(callFromWorker(call), std::nullopt);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

// An exception thrown by the step on the main thread must surface in the worker, with its message
// intact.
TEST(BlockingCall, GivesTheWorkerTheStepsError)
{
    QObject context;
    const auto call
        = blockingCall(&context, [] { throw vellumtide::Error(QStringLiteral("Not enough space.")); });

    EXPECT_EQ(callFromWorker(call), "Not enough space.");
}

TEST(BlockingCall, AContextThatIsGoneCancelsTheWaitWithoutRunningTheStep)
{
    auto context = std::make_unique<QObject>();
    bool ran = false;
    const auto call = blockingCall(context.get(), [&] { ran = true; });
    // The context goes after the call is made but before it is used. The worker must then get a
    // cancellation instead of waiting for a step that can no longer run.
    context.reset();

    EXPECT_EQ(callFromWorker(call), vellumtide::CancellationError().message());
    EXPECT_FALSE(ran);
}

} // namespace
