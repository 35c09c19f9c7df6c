#include "app/shell/ShellFixture.h"
#include "organize/OrganizeModel.h"
#include "overview/OverviewModel.h"
#include "overview/OverviewTile.h"
#include "overview/OverviewView.h"

#include "base/ByteCountFormatter.h"
#include "scan/SizeCalculator.h"

#include "footprint/DiskSpace.h"
#include "support/WidgetTesting.h"

#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// The overview's figures describe the latest scan and the disk as it is when that scan ends, not the
// first scan of the window.
using OverviewFigures = ShellFixture;

bool holdsProjectIn(const QList<vellumtide::OrganizeEntry>& entries, const QString& folder)
{
    return std::any_of(entries.cbegin(), entries.cend(), [&folder](const vellumtide::OrganizeEntry& entry) {
        return entry.candidate.path.startsWith(folder + u'/');
    });
}

TEST_F(OverviewFigures, ASecondScanOfAnotherFolderMeasuresTheDiskAndTheScatteredProjectsAgain)
{
    // Deeper than Organize's own walk of the home looks: only the scans bring these projects to it.
    const QString deep = QStringLiteral("Deep/one/two/three/");
    for (const char* project : { "First/alpha", "First/beta", "Second/gamma" })
        home.writeFile(deep + QString::fromLatin1(project) + QStringLiteral("/package.json"), "{}\n");
    const QString first = QDir(home.path()).canonicalPath() + u'/' + deep + QStringLiteral("First");
    const QString second = QDir(home.path()).canonicalPath() + u'/' + deep + QStringLiteral("Second");
    OverviewModel& overview = models->overview();
    OrganizeModel& organize = models->organize();

    models->session().startScan(first);
    finishScan({ vellumtide::ScanEvents::ProjectDiscovered { makeProject(first + QStringLiteral("/alpha")) },
        vellumtide::ScanEvents::ProjectDiscovered { makeProject(first + QStringLiteral("/beta")) } });
    // As the window's start-up does once the first scan has ended.
    overview.refresh();
    organize.refresh();
    ASSERT_TRUE(
        settle([&] { return overview.hasLoaded() && !overview.isLoading() && !organize.isRefreshing(); }));
    ASSERT_TRUE(overview.disk());
    EXPECT_TRUE(holdsProjectIn(organize.readyEntries(), first));
    EXPECT_FALSE(holdsProjectIn(organize.readyEntries(), second));

    // The disk changes between the scans: 64 MB less is free.
    home.writeFile(QStringLiteral("filler.bin"), QByteArray(64'000'000, 'f'));
    ::sync();
    const qint64 freeBefore = overview.disk()->available;

    models->session().startScan(second);
    finishScan(
        { vellumtide::ScanEvents::ProjectDiscovered { makeProject(second + QStringLiteral("/gamma")) } });
    ASSERT_TRUE(settle([&] { return !overview.isLoading() && !organize.isRefreshing(); }));
    drainWork();
    ASSERT_TRUE(settle([&] {
        return !overview.isLoading() && !organize.isRefreshing() && overview.disk()
            && overview.disk()->available != freeBefore;
    }));

    const std::optional<vellumtide::DiskSpace> now = vellumtide::DiskSpace::current(QDir::homePath());
    ASSERT_TRUE(now && overview.disk());
    // Read again after the scan: the figure stored before the file was written is gone. Other programs
    // write to the same disk meanwhile, so the figure is the one of the moment only give or take.
    EXPECT_NE(overview.disk()->available, freeBefore);
    EXPECT_LT(std::llabs(overview.disk()->available - now->available), 256'000'000)
        << "shows " << overview.disk()->available << ", the disk has " << now->available;
    EXPECT_TRUE(holdsProjectIn(organize.readyEntries(), second));
}

// Between two scans of the same folder the disk changes: a cache grows. When the second scan ends, the
// overview's caches and free space are the disk's as they are then, without Measure again.
TEST_F(OverviewFigures, TheCachesAndTheDiskFollowWhenTheSameFolderIsScannedAgain)
{
    const QString deep = QStringLiteral("Deep/one/two/three/Work");
    home.writeFile(deep + QStringLiteral("/alpha/package.json"), "{}\n");
    home.writeFile(QStringLiteral(".cache/pip/http/first.whl"), QByteArray(100'000, 'p'));
    const QString root = QDir(home.path()).canonicalPath() + u'/' + deep;
    OverviewModel& overview = models->overview();
    OrganizeModel& organize = models->organize();
    ScanSession& session = models->session();
    const OverviewView page(
        session, models->simulators(), organize, models->archives(), overview, models->docker());
    const auto tileValue = [&page](const QString& title) {
        return mossgate::test::child<OverviewTile>(page, title)->content().value.value_or(QString());
    };
    const auto settled = [&] {
        return settle([&] {
            return !session.isScanning() && !session.isCacheScanning() && !overview.isLoading()
                && !organize.isRefreshing();
        });
    };

    session.scanGlobalCaches();
    session.startScan(root);
    finishScan(
        { vellumtide::ScanEvents::ProjectDiscovered { makeProject(root + QStringLiteral("/alpha")) } });
    overview.refresh();
    ASSERT_TRUE(settled());
    drainWork();
    ASSERT_TRUE(settled());
    const qint64 cachesBefore = session.totalCacheBytes();
    EXPECT_EQ(cachesBefore, vellumtide::SizeCalculator::size(home.filePath(QStringLiteral(".cache/pip"))));
    ASSERT_TRUE(overview.disk());
    const qint64 freeBefore = overview.disk()->available;

    home.writeFile(QStringLiteral(".cache/pip/http/second.whl"), QByteArray(3'000'000, 'q'));
    home.writeFile(QStringLiteral("filler.bin"), QByteArray(64'000'000, 'f'));
    ::sync();

    session.startScan(root);
    finishScan({
        vellumtide::ScanEvents::ProjectDiscovered { makeProject(root + QStringLiteral("/alpha")) },
    });
    ASSERT_TRUE(settle([&] {
        return session.totalCacheBytes() != cachesBefore && overview.disk()
            && overview.disk()->available != freeBefore;
    }));
    ASSERT_TRUE(settled());

    const qint64 caches = vellumtide::SizeCalculator::size(home.filePath(QStringLiteral(".cache/pip")));
    EXPECT_EQ(session.totalCacheBytes(), caches);
    const std::optional<vellumtide::DiskSpace> now = vellumtide::DiskSpace::current(QDir::homePath());
    ASSERT_TRUE(now && overview.disk());
    EXPECT_LT(std::llabs(overview.disk()->available - now->available), 256'000'000);
    drainWork();
    EXPECT_EQ(tileValue(QStringLiteral("Global caches")), vellumtide::ByteCountFormatter::string(caches));
}

} // namespace
