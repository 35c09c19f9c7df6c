/*
 * Checks the helpers that combine futures: sequence() runs steps one after another, and all()
 * waits for a group. The tests hold the promises themselves, so they decide when a step ends and
 * can look at the combined future before and after.
 */
#include "widgets/AsyncSteps.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace mossgate;

namespace {

TEST(AsyncSteps, SequenceStartsEachStepOnlyAfterThePreviousOneHasEnded)
{
    QObject context;
    QStringList log;
    auto first = std::make_shared<QPromise<void>>();
    const QFuture<void> all = AsyncSteps::sequence(&context,
        { [&] {
             // The log is written when the step is called, not when the list is built, so it
             // records the real starting order.
             log << "first started";
             first->start();
             return first->future();
         },
            [&] {
                log << "second started";
                return AsyncSteps::done();
            } });

    // Gives the event loop a chance to start the second step too early; without it the check below
    // could pass for want of time.
    QTest::qWait(10);
    EXPECT_EQ(log, QStringList { "first started" });
    EXPECT_FALSE(all.isFinished());

    first->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return all.isFinished(); }, 2000));
    EXPECT_EQ(log, (QStringList { "first started", "second started" }));
}

TEST(AsyncSteps, AllEndsOnlyWhenEveryFutureHasEnded)
{
    QObject context;
    QPromise<void> a;
    QPromise<void> b;
    a.start();
    b.start();
    const QFuture<void> both = AsyncSteps::all(&context, { a.future(), b.future() });
    a.finish();
    QTest::qWait(10);
    EXPECT_FALSE(both.isFinished());
    b.finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return both.isFinished(); }, 2000));
    // With nothing to wait for, the future must be finished on return, without a turn of the event
    // loop.
    EXPECT_TRUE(AsyncSteps::all(&context, {}).isFinished());
}

} // namespace
