/*
 * Checks that applyOnNextTurn hands a future's result to its function on a later turn of the event
 * loop, and not at all once the context object is gone.
 */
#include "widgets/NextTurn.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

using namespace mossgate;

TEST(NextTurn, AppliesOnALaterTurnNeverInsideTheCall)
{
    QObject context;
    int applied = 0;
    const QFuture<void> done = applyOnNextTurn(QtFuture::makeReadyFuture(7), &context, [&](int value) { applied = value; });
    // The future was ready before the call, so a function run directly would already have set 7
    // here.
    EXPECT_EQ(applied, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }));
    EXPECT_EQ(applied, 7);
    EXPECT_FALSE(done.isCanceled());
}

TEST(NextTurn, WorkEndingAfterItsContextIsGoneReachesNothing)
{
    QPromise<int> work;
    work.start();
    auto context = std::make_unique<QObject>();
    bool applied = false;
    const QFuture<void> done = applyOnNextTurn(work.future(), context.get(), [&](int) { applied = true; });
    context.reset();
    work.addResult(1);
    work.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }));
    EXPECT_FALSE(applied);
    // The returned future still finishes, as cancelled, so whoever waits on it is not left
    // hanging.
    EXPECT_TRUE(done.isCanceled());
}
