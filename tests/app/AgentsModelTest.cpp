/*
 * Runs overlapping reloads of AgentsModel against index loads that the test ends in an order of
 * its choice. Each load blocks on its own semaphore in HeldLoads, so either the older or the newer
 * one can finish first. The tests then check that a single index is stored and that both callers'
 * futures end with the newest load.
 */
#include "AgentsModel.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <atomic>

using namespace mossgate;

namespace {

// Index builds that each wait until the test releases them, in any order.
class HeldLoads {
public:
    AgentsModel::IndexLoader loader()
    {
        // The lambda captures this, so HeldLoads has to outlive the model; the tests declare it
        // first. Each call takes the next slot, and a fifth load would make at() throw.
        return [this](const QString&) {
            m_released.at(size_t(m_started++)).acquire();
            return vellumtide::AgentHistoryIndex {};
        };
    }
    void release(int load) { m_released.at(size_t(load)).release(); }
    int started() const { return m_started; }

private:
    std::array<QSemaphore, 4> m_released;
    // Atomic, since the loads count up on other threads while the test polls.
    std::atomic<int> m_started = 0;
};

bool ended(const QFuture<void>& future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 5000);
}

TEST(AgentsModel, EveryCallersWaitEndsOnlyWhenTheNewestReloadHasStoredItsIndex)
{
    HeldLoads loads;
    AgentsModel agents(loads.loader());
    QSignalSpy stored(&agents, &AgentsModel::indexChanged);

    const QFuture<void> first = agents.reload();
    // Waiting here ties semaphore 0 to the first reload; otherwise the two loads could take their
    // slots in either order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.started() == 1; }, 5000));
    const QFuture<void> second = agents.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.started() == 2; }, 5000));
    EXPECT_EQ(agents.generation(), 2);
    EXPECT_TRUE(agents.isLoading());

    loads.release(0);
    // Runs the event loop for a while, so that a wrongly accepted result would have time to
    // arrive.
    QTest::qWait(50);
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
    HeldLoads loads;
    AgentsModel agents(loads.loader());
    QSignalSpy stored(&agents, &AgentsModel::indexChanged);
    QSignalSpy loading(&agents, &AgentsModel::isLoadingChanged);

    const QFuture<void> first = agents.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.started() == 1; }, 5000));
    const QFuture<void> second = agents.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.started() == 2; }, 5000));

    loads.release(1);
    ASSERT_TRUE(ended(second));
    EXPECT_TRUE(first.isFinished());
    EXPECT_FALSE(agents.isLoading());

    loads.release(0);
    QTest::qWait(50);
    EXPECT_EQ(stored.count(), 1);
    EXPECT_EQ(loading.count(), 2) << "true once, false once";
    EXPECT_FALSE(agents.isLoading());
}

} // namespace
