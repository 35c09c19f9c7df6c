/*
 * Checks how FeatureLoader turns calls to load() into passes: calls made during a pass share one
 * further pass, and their futures end once that is done. ControlledLoader keeps a promise for each
 * pass, which the test ends by index, so the state between passes can be looked at. Ends are
 * waited for with events running, for up to two seconds.
 */
#include "widgets/FeatureLoader.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace mossgate;

namespace {

// A model whose passes each wait until the test ends them.
class ControlledLoader : public FeatureLoader {
public:
    int started() const { return int(m_passes.size()); }
    void endPass(int index) { m_passes.at(size_t(index))->finish(); }
    void cancelPass(int index)
    {
        // Cancelling does not finish a future, so the pass is also ended afterwards.
        m_passes.at(size_t(index))->future().cancel();
        endPass(index);
    }
    int loadsEnded = 0;

protected:
    QFuture<void> loadPass() override
    {
        auto& promise = m_passes.emplace_back(std::make_unique<QPromise<void>>());
        promise->start();
        return promise->future();
    }
    void loadEnded() override { ++loadsEnded; }

private:
    // Ended passes stay in the list, so an index keeps naming the same pass and the size counts
    // all passes started.
    std::vector<std::unique_ptr<QPromise<void>>> m_passes;
};

bool ended(const QFuture<void>& future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 2000);
}

TEST(FeatureLoader, ALoadEndsAfterItsPassAndMarksTheModelLoaded)
{
    ControlledLoader loader;
    const QFuture<void> load = loader.load();
    EXPECT_TRUE(loader.isLoading());
    EXPECT_FALSE(loader.hasLoaded());
    EXPECT_EQ(loader.started(), 1);

    loader.endPass(0);
    ASSERT_TRUE(ended(load));
    EXPECT_TRUE(loader.hasLoaded());
    EXPECT_FALSE(loader.isLoading());
    EXPECT_EQ(loader.loadsEnded, 1);
}

TEST(FeatureLoader, LoadsAskedForDuringAPassJoinItAndMakeExactlyOneMorePass)
{
    ControlledLoader loader;
    const QFuture<void> first = loader.load();
    const QFuture<void> second = loader.load();
    const QFuture<void> third = loader.load();
    EXPECT_EQ(loader.started(), 1);

    loader.endPass(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader.started() == 2; }, 2000));
    EXPECT_FALSE(first.isFinished());
    EXPECT_FALSE(second.isFinished());
    EXPECT_TRUE(loader.isLoading());
    // One finished pass is enough to count as loaded, even while the load goes on with its second.
    EXPECT_TRUE(loader.hasLoaded());

    loader.endPass(1);
    ASSERT_TRUE(ended(first));
    EXPECT_TRUE(ended(second));
    EXPECT_TRUE(ended(third));
    EXPECT_EQ(loader.started(), 2);
    // Three calls and two passes make up one load, so its end is reported once.
    EXPECT_EQ(loader.loadsEnded, 1);
}

TEST(FeatureLoader, ACancelledPassStillEndsTheLoad)
{
    ControlledLoader loader;
    const QFuture<void> load = loader.load();
    loader.cancelPass(0);
    EXPECT_TRUE(ended(load));
    EXPECT_FALSE(loader.isLoading());
}

} // namespace
