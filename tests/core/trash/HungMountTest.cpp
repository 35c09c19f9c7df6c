// A FUSE drive in the home whose daemon stopped (a dead sshfs, a hung network share, a pulled stick):
// the home's map, a removal and a scan that don't touch it never wait on it.
#include "organize/HomeProjectFinder.h"
#include "scan/HomeMap.h"
#include "scan/ScanEngine.h"
#include "scan/ScanOptions.h"
#include "trash/TrashService.h"

#include "support/ExfatDrive.h"
#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// What a whole scan of `root` found: the names of its projects, sorted, and the drives its end names as
// left out; nothing unless the scan completed.
struct ScannedFolder {
    QStringList projects;
    QStringList silentDrives;
};

ScannedFolder scannedFolder(const QString& root, const ScanOptions& options)
{
    std::mutex mutex;
    ScannedFolder scanned;
    std::optional<ScanEvents::ScanCompleted> completed;
    const auto run = ScanEngine::scan(root, options, [&](const ScanEvent& event) {
        const std::lock_guard lock(mutex);
        if (const auto* found = std::get_if<ScanEvents::ProjectDiscovered>(&event))
            scanned.projects << found->project.name;
        if (const auto* end = std::get_if<ScanEvents::ScanCompleted>(&event)) completed = *end;
    });
    run->wait();
    if (!completed) return {};
    scanned.projects.sort();
    scanned.silentDrives = completed->silentDrives;
    return scanned;
}

} // namespace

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

    ScannedFolder scanned;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] {
        scanned = scannedFolder(home.filePath(QStringLiteral("Code")), {});
    })) << "the scan";
    EXPECT_EQ(scanned.projects, QStringList({ "p", "q" }));
    EXPECT_EQ(scanned.silentDrives, QStringList()) << "the drive lies beside the folder scanned";
}

// A drive mounted inside the folder walked: a stopped one is left out and the walk goes on beside it; a
// live one (a second disk mounted in the projects folder) is walked as any folder.
TEST(HungMountTest, WalksLeaveOutAStoppedDriveInsideThemAndEnterALiveOne)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString code = home.filePath(QStringLiteral("Code"));
    home.writeFile(QStringLiteral("Code/p/package.json"), "{}\n");
    home.writeFile(QStringLiteral("Code/q/Cargo.toml"), "[package]\n");
    ExfatDrive live(code);
    if (!live.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(live.skipReason().toStdString());
    const QString onLive = live.path() + QStringLiteral("/s");
    home.writeFile(QDir(home.path()).relativeFilePath(onLive + QStringLiteral("/go.mod")), "module s\n");
    StoppedFuseDrive stopped(code);
    if (!stopped.stopAfterWriting(QStringLiteral("r/package.json"), "{}\n"))
        MOSSGATE_SKIP_WHEN_REFUSED(stopped.skipReason().toStdString());

    ScanOptions options;
    options.mountAnswerSeconds = 0.5;
    ScannedFolder scanned;
    EXPECT_TRUE(stopped.finishesWhileStopped(10, [&] { scanned = scannedFolder(code, options); }))
        << "the scan";
    EXPECT_EQ(scanned.projects, QStringList({ "p", "q", "s" }));
    EXPECT_EQ(scanned.silentDrives,
        QStringList { QFileInfo(code).canonicalFilePath() + u'/' + QDir(code).relativeFilePath(stopped.path()) })
        << "the stopped drive is named, the live one is not";

    QStringList found;
    EXPECT_TRUE(stopped.finishesWhileStopped(10, [&] {
        const HomeMap map = HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), { code });
        found = HomeProjectFinder::find(map, {}, {}, 0.5);
    })) << "Organize's walk of the home";
    EXPECT_EQ(found, QStringList({ onLive, code + "/p", code + "/q" }));
}
