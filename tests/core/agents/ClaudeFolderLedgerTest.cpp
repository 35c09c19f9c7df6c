/*
 * Exercises a ledger that maps encoded folder names to paths and keeps them in one JSON file. The
 * fixture points a ledger into a temporary home; its tests change the map through an update
 * callback, then check the loaded map, the raw bytes or the copies set aside. Damaged contents, an
 * undo and many writers at once are covered, while the lookup rule is checked on a map held in
 * memory.
 */
#include "agents/AgentLocations.h"
#include "agents/ClaudeFolderLedger.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

class ClaudeFolderLedgerTest : public testing::Test {
protected:
    QByteArray stored() const
    {
        QFile file(ledger.url);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList setAside() const
    {
        return QDir(QFileInfo(ledger.url).absolutePath())
            .entryList({ "claude-folder-paths.json.unreadable-*" }, QDir::Files);
    }

    test::TempHome home;
    // Has to stay below home, because members are built in order and this path is taken from it.
    ClaudeFolderLedger ledger { AgentLocations(home.path()).claudeFolderLedger };
};

ClaudeFolderMove appMove()
{
    return { "-a-app", "-b-app", "/a/app", "/b/app", std::nullopt };
}

} // namespace

TEST_F(ClaudeFolderLedgerTest, FirstUpdateCreatesTheSupportFolderAndOnlyTheEditsMembers)
{
    EXPECT_TRUE(ledger.load().isEmpty());
    ledger.update([](ClaudeFolderLedger::Map& map) { map.insert("-b-app", "/b/app"); });
    EXPECT_EQ(stored(), R"({"-b-app":"/b/app"})");
    EXPECT_EQ(ledger.load(), (ClaudeFolderLedger::Map { { "-b-app", "/b/app" } }));
}

TEST_F(ClaudeFolderLedgerTest, RevertRestoresTheOldNameAndDropsTheNewOne)
{
    const ClaudeFolderMove move = appMove();
    ledger.update([&move](ClaudeFolderLedger::Map& map) {
        map.remove(move.from);
        map.insert(move.to, move.toPath);
        map.insert("-c-other", "/c/other");
    });
    // Only the moved pair may change back: "-c-other" arrived in the same update and has to
    // outlast the undo.
    ledger.revert(move);
    EXPECT_EQ(ledger.load(), (ClaudeFolderLedger::Map { { "-a-app", "/a/app" }, { "-c-other", "/c/other" } }));
}

class DamagedLedgerTest : public ClaudeFolderLedgerTest, public testing::WithParamInterface<const char*> { };

// One bad value spoils the whole file: in the third case the good "-a-app" entry goes with the
// numeric one. The update then begins from an empty map, and the old bytes must survive unchanged
// in exactly one set-aside file. An empty file counts as damaged too.
TEST_P(DamagedLedgerTest, ReadsAsEmptyAndIsSetAsideBeforeTheNextUpdate)
{
    home.writeFile(home.supportFolder() + "/claude-folder-paths.json", GetParam());
    EXPECT_TRUE(ledger.load().isEmpty());
    ledger.update([](ClaudeFolderLedger::Map& map) { map.insert("-b-app", "/b/app"); });
    EXPECT_EQ(ledger.load(), (ClaudeFolderLedger::Map { { "-b-app", "/b/app" } }));
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(ledger.url).absolutePath() + '/' + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedLedgerTest,
    testing::Values("[\"-a\"]", "42", R"({"-a-app":"/a/app","-b":7})", "{\"-a-app\":\"/a/ap", ""),
    [](const auto& info) { return test::caseName(info.param) + "_" + std::to_string(info.index); });

TEST_F(ClaudeFolderLedgerTest, ConcurrentUpdatesInTheProcessLoseNoEntry)
{
    QList<int> writers(64);
    std::iota(writers.begin(), writers.end(), 0);
    // All 64 workers share one ledger and each adds its own key, -p0 to -p63. If two updates began
    // from the same map, the later write would drop the other's key and the count would fall below
    // 64.
    QtConcurrent::blockingMap(writers, [this](int i) {
        ledger.update([i](ClaudeFolderLedger::Map& map) { map.insert(QString("-p%1").arg(i), QString("/p%1").arg(i)); });
    });
    EXPECT_EQ(ledger.load().size(), 64);
    EXPECT_TRUE(setAside().isEmpty());
}

TEST(ClaudeFolderLedgerPathTest, AStoredPathCountsOnlyWhileItStillEncodesToItsName)
{
    const ClaudeFolderLedger::Map map { { "-b-app", "/b/app" }, { "-edited", "/b/app" }, { "app", "app" } };
    EXPECT_EQ(ClaudeFolderLedger::path("-b-app", map), QString("/b/app"));
    // "/b/app" encodes to "-b-app", not "-edited", so this entry gives the same answer as a
    // missing one.
    EXPECT_EQ(ClaudeFolderLedger::path("-edited", map), std::nullopt);
    EXPECT_EQ(ClaudeFolderLedger::path("-missing", map), std::nullopt);
    EXPECT_EQ(ClaudeFolderLedger::path("app", map), std::nullopt); // relative: no folder of its own
}
