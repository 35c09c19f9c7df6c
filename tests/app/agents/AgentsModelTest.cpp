/*
 * Checks how the agents model settles reloads that overlap: the newest one counts and an older
 * result is dropped, whichever ends first. Held builds let each test choose that order. A test
 * waits for one build to start before asking for the next, because builds are numbered as they
 * start.
 */
#include "agents/AgentsModel.h"
#include "app/agents/HeldIndexBuilds.h"

using mossgate::test::HeldIndexBuilds;

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// Keeps the event loop running while it waits, and gives up after five seconds.
bool ended(const QFuture<void>& future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 5000);
}

TEST(AgentsModel, EveryCallersWaitEndsOnlyWhenTheNewestReloadHasStoredItsIndex)
{
    HeldIndexBuilds loads;
    AgentsModel agents(loads.loader());
    QSignalSpy stored(&agents, &AgentsModel::indexChanged);

    const QFuture<void> first = agents.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.started() == 1; }, 5000));
    const QFuture<void> second = agents.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.started() == 2; }, 5000));
    EXPECT_EQ(agents.generation(), 2);
    EXPECT_TRUE(agents.isLoading());

    // Returns once the model has handled build 0, so the checks below show a result that was
    // dropped, not one still on its way.
    ASSERT_TRUE(loads.releaseAndAwait(0, agents));
    EXPECT_FALSE(first.isFinished()) << "the first caller must not resume with the superseded index";
    EXPECT_TRUE(agents.isLoading());
    EXPECT_EQ(stored.count(), 0);

    loads.release(1);
    ASSERT_TRUE(ended(first));
    EXPECT_TRUE(ended(second));
    EXPECT_FALSE(agents.isLoading());
    EXPECT_EQ(stored.count(), 1);
}

TEST(AgentsModel, AnOlderLoadThatEndsLastIsDropped)
{
    HeldIndexBuilds loads;
    AgentsModel agents(loads.loader());
    QSignalSpy stored(&agents, &AgentsModel::indexChanged);
    QSignalSpy loading(&agents, &AgentsModel::isLoadingChanged);

    const QFuture<void> first = agents.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.started() == 1; }, 5000));
    const QFuture<void> second = agents.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.started() == 2; }, 5000));

    loads.release(1);
    ASSERT_TRUE(ended(second));
    // Both waits end with the newest index, although build 0 is still held.
    EXPECT_TRUE(first.isFinished());
    EXPECT_FALSE(agents.isLoading());

    ASSERT_TRUE(loads.releaseAndAwait(0, agents));
    EXPECT_EQ(stored.count(), 1);
    EXPECT_EQ(loading.count(), 2) << "true once, false once";
    EXPECT_FALSE(agents.isLoading());
}

} // namespace
