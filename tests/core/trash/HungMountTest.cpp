// A FUSE drive in the home whose daemon stopped (a dead sshfs, a hung network share, a pulled stick):
// the home's map, a removal and a scan that don't touch it never wait on it.
#include "scan/HomeMap.h"
#include "scan/ScanEngine.h"
#include "scan/ScanOptions.h"
#include "trash/TrashService.h"

#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <mutex>

using namespace vellumtide;
using namespace vellumtide::test;

TEST(HungMountTest, NothingThatDoesNotTouchAStoppedDriveWaitsForIt)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    home.writeFile(QStringLiteral("Code/p/package.json"), "{}\n");
    const QString build = QFileInfo(home.writeFile(QStringLiteral("Code/p/build/out.o"), "o")).path();
    home.writeFile(QStringLiteral("Code/q/package.json"), "{}\n");
    home.writeFile(QStringLiteral("Code/q/node_modules/x/index.js"), "x");
    StoppedFuseDrive drive(home.path());
    if (!drive.stopAfterWriting(QStringLiteral("photos/a.jpg"), "jpg"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());

    // Each would wait until the drive answered, which it never does while stopped.
    std::optional<HomeMap> map;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] { map = HomeMap::current(home.path()); })) << "the map";
    ASSERT_TRUE(map);
    EXPECT_EQ(map->whose(home.filePath(QStringLiteral("Code/p"))).kind, HomeMap::Kind::project);

    TrashOutcome outcome;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] {
        outcome
            = TrashService::trash({ TrashService::itemAt(build) }, home.filePath(QStringLiteral("Code/p")));
    })) << "the removal";
    EXPECT_EQ(outcome.trashed, QStringList { build });
    EXPECT_FALSE(QFileInfo::exists(build));

    std::mutex mutex;
    QStringList projects;
    bool completed = false;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] {
        const auto run
            = ScanEngine::scan(home.filePath(QStringLiteral("Code")), {}, [&](const ScanEvent& event) {
                  const std::lock_guard lock(mutex);
                  if (const auto* found = std::get_if<ScanEvents::ProjectDiscovered>(&event))
                      projects << found->project.name;
                  completed = completed || std::holds_alternative<ScanEvents::ScanCompleted>(event);
              });
        run->wait();
    })) << "the scan";
    projects.sort();
    EXPECT_EQ(projects, QStringList({ "p", "q" }));
    EXPECT_TRUE(completed);
}
