/*
 * Tests how the overview's model measures the tools of a home folder: what it reports while a
 * measurement runs, when it is destroyed mid-walk, when there is nothing to find, and when a tool
 * lies on another volume. Each test gets a temporary home with a `.colima` folder. Two of them
 * swap the measuring function for one that waits on a semaphore and counts its starts and stops,
 * so the test decides when a walk may go on.
 */
#include "overview/OverviewModel.h"

#include "support/AllocatedBytes.h"
#include "support/TempHome.h"

#include <QFile>
#include <QSemaphore>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace mossgate {

namespace {

using vellumtide::DevToolFootprint::Location;

// Waits up to 20 seconds while still processing events, so work queued to this thread can run in
// the meantime.
bool finishes(const QFuture<void>& future)
{
    return QTest::qWaitFor([&future] { return future.isFinished(); }, 20'000);
}

// A failed ASSERT leaves only this helper, not the calling test. The file is closed on return, so
// its bytes are written out before a caller measures the folder.
void writeFile(const QString& path, qint64 length)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(length, 'x')), length);
}

// Real walks that each wait for a permit first, so a test can hold a measurement where it likes.
struct GatedWalks {
    std::shared_ptr<QSemaphore> permits = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> stopped = std::make_shared<std::atomic<int>>(0);

    OverviewModel::Options options() const
    {
        // The walk copies the shared pointers, so its semaphore and counters stay alive however
        // long it runs.
        return { {},
            [permits = permits, started = started, stopped = stopped](const Location& location, std::stop_token stop) {
                ++*started;
                // Each try lasts at most 5 ms, then the stop token is checked, so a walk without a
                // permit can still end. A permit is used up by one walk.
                while (!permits->tryAcquire(1, 5)) {
                    if (!stop.stop_requested()) continue;
                    ++*stopped;
                    return DevToolComponent { location.label, location.url, 0 };
                }
                return vellumtide::DevToolFootprint::measured(location, stop);
            } };
    }
};

class OverviewModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        colima = home.makeDir(".colima");
        writeFile(colima + "/disk", 10'000);
    }

    vellumtide::test::TempHome home;
    QString colima;
};

TEST_F(OverviewModelTest, ARefreshDuringAMeasurementKeepsTheOldFiguresAndMeasuresOnceMore)
{
    GatedWalks walks;
    OverviewModel model(home.path(), walks.options());
    walks.permits->release(1);
    ASSERT_TRUE(finishes(model.refresh()));
    const QList<DevToolUsage> first = model.tools();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].components[0].bytes, vellumtide::test::allocatedBytes(colima));

    const QFuture<void> running = model.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return *walks.started == 2; }, 20'000));
    // A removal elsewhere asks again while the walk is held.
    writeFile(colima + "/more", 50'000);
    // The model is busy, so this request returns a finished future at once and is served by one
    // further walk later.
    const QFuture<void> asked = model.refresh();
    EXPECT_TRUE(asked.isFinished());
    EXPECT_TRUE(model.isLoading());
    EXPECT_EQ(model.tools(), first);
    EXPECT_TRUE(model.hasLoaded());

    // One permit is for the held walk, the other for the repeat.
    walks.permits->release(2);
    ASSERT_TRUE(finishes(running));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isLoading(); }, 20'000));
    // The held walk may already see the new file, so the count of three starts, not the larger
    // total, proves the repeat.
    EXPECT_EQ(*walks.started, 3);
    EXPECT_EQ(model.usage(DevToolArea::docker)->totalBytes(), vellumtide::test::allocatedBytes(colima));
    EXPECT_GT(model.usage(DevToolArea::docker)->totalBytes(), first[0].totalBytes());
}

TEST_F(OverviewModelTest, DestroyingTheModelStopsAHeldWalk)
{
    GatedWalks walks;
    auto model = std::make_unique<OverviewModel>(home.path(), walks.options());
    model->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return *walks.started == 1; }, 20'000));
    model.reset();
    // Read without waiting: the destructor must not return before the walk has ended.
    EXPECT_EQ(*walks.stopped, 1);
}

TEST_F(OverviewModelTest, AHomeWithoutToolsLoadsEmptyAndReadsTheRealHomesDisk)
{
    // The fixture's home holds `.colima`, so an empty one is needed here.
    const vellumtide::test::TempHome elsewhere;
    OverviewModel model(elsewhere.path(), OverviewModel::Options { {}, &vellumtide::DevToolFootprint::measured });
    EXPECT_FALSE(model.hasLoaded());
    EXPECT_EQ(model.disk(), std::nullopt);
    ASSERT_TRUE(finishes(model.refresh()));
    EXPECT_TRUE(model.hasLoaded());
    EXPECT_FALSE(model.isLoading());
    EXPECT_TRUE(model.tools().isEmpty());
    for (const DevToolArea area : vellumtide::allDevToolAreas)
        EXPECT_EQ(model.usage(area), std::nullopt);
    ASSERT_TRUE(model.disk().has_value());
    EXPECT_EQ(model.disk()->total, DiskSpace::current(QDir::homePath())->total);
}

TEST_F(OverviewModelTest, OnlyComponentsOnTheHomeVolumeReachTheDiskBar)
{
    QTemporaryDir otherVolume(QStringLiteral("/dev/shm/overview-XXXXXX"));
    if (!otherVolume.isValid() || DiskSpace::sameVolume(otherVolume.path(), QDir::homePath()))
        GTEST_SKIP() << "needs a second file system at /dev/shm";
    OverviewModel model(home.path(),
        OverviewModel::Options { { { "OLLAMA_MODELS", otherVolume.path() } }, &vellumtide::DevToolFootprint::measured });
    ASSERT_TRUE(finishes(model.refresh()));
    ASSERT_EQ(model.tools().size(), 2);
    ASSERT_EQ(model.homeVolumeTools().size(), 1);
    EXPECT_EQ(model.homeVolumeTools()[0], model.tools()[0]);
    EXPECT_EQ(model.tools()[1].area, DevToolArea::aiModels);
}

} // namespace

} // namespace mossgate
