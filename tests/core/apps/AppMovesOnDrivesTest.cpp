// An app and its data moved to the Trash where the drive keeps less than a Linux disk (an exFAT stick: no
// modes, links nor owners of its own) or fails its writes (EIO), and put back as a file manager does.
#include "apps/AppInventory.h"
#include "apps/AppRemover.h"

#include "support/ApplicationFixtures.h"
#include "support/ExfatDrive.h"
#include "support/FailingDrive.h"
#include "support/RefusedFacility.h"
#include "support/TempFolderOn.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

const QString movedAppId = "org.example.moved";

AppInventory::Platform nothingKnownOfMovedApps()
{
    return { [](const QString&) { return std::optional<QString>(); },
        [](const QString&) { return std::optional<QDateTime>(); }, [](const QString&) { return false; } };
}

bool writeMovedAppFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
    file.close();
    return permissions == QFile::Permissions() || QFile::setPermissions(path, permissions);
}

// A home, an Applications folder (the home's own unless given), and the app "Mover" with its cache in the
// home's Library, where a drive of the test may hold either.
class AppMoveHome {
public:
    explicit AppMoveHome(const QString& applications = {})
        : root(applications.isEmpty() ? home.filePath("Applications") : applications)
    {
    }

    // Mover as the inventory finds it; its bundle holds a script of mode 0755 and a file of mode 0600.
    InstalledApp mover()
    {
        const QString bundle = testsupport::writeInfoPlist(
            root + "/Mover.app", { { "CFBundleIdentifier", movedAppId }, { "CFBundleName", "Mover" } });
        EXPECT_TRUE(writeMovedAppFile(bundle + "/Contents/MacOS/mover", "#!/bin/sh\n",
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther));
        EXPECT_TRUE(writeMovedAppFile(
            bundle + "/Contents/Resources/key", "secret", QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_TRUE(writeMovedAppFile(cache() + "/blob", QByteArray(3000, 'c')));
        const AppInventory inventory
            = AppInventory::scan(home.path(), {}, { root }, nothingKnownOfMovedApps());
        for (const InstalledApp& app : inventory.apps)
            if (app.url == QDir::cleanPath(bundle)) return app;
        ADD_FAILURE() << "the inventory did not find " << bundle.toStdString();
        return {};
    }

    QString bundle() const { return root + "/Mover.app"; }
    QString cache() const { return home.filePath("Library/Caches/" + movedAppId); }

    static AppDataItem cacheOf(const InstalledApp& app)
    {
        for (const AppDataItem& data : app.data)
            if (data.url.endsWith("Caches/" + movedAppId)) return data;
        ADD_FAILURE() << "no cache of " << app.name.toStdString();
        return {};
    }

    AppRemovalOutcome remove(const InstalledApp& app, const QList<AppDataItem>& items) const
    {
        return AppRemover::remove(app, items, home.path(), false, [](const QString&) {}, { root });
    }

    // Puts back everything in the home Trash and in the Trash of `drive` (a volume's), as a file manager
    // does.
    QStringList putBack(const QString& drive) const
    {
        QStringList failures = putBackEverything(home.dataHome() + "/Trash");
        if (!drive.isEmpty())
            failures
                += putBackEverything(drive + QString("/.Trash-%1").arg(::getuid()), QFile::encodeName(drive));
        return failures;
    }

    TempHome home;
    QString root;
};

// ---- A drive that keeps less -------------------------------------------------------------------------

struct ExfatPlace {
    const char* name;
    bool appOnDrive; // else the home is on the drive, with the app in its own Applications folder
};

class AppsOnAnExfatDriveTest : public testing::TestWithParam<ExfatPlace> { };

// The Trash renames within a drive and never copies across, so an app and its data leave and come back
// exactly as they were, whichever of the two lies on the stick: every mode, size and digest of the bundle,
// and nothing wider than before.
TEST_P(AppsOnAnExfatDriveTest, TheAppAndItsDataComeBackFromTheTrashExactlyAsTheyWere)
{
    ExfatDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    std::optional<TempFolderOn> homeOnDrive;
    if (!GetParam().appOnDrive) homeOnDrive.emplace(drive.path());
    AppMoveHome place(GetParam().appOnDrive ? drive.path() + "/Applications" : QString());
    ASSERT_TRUE(place.home.isValid());
    const InstalledApp app = place.mover();
    const auto bundleBefore = snapshotTree(place.bundle());
    const auto cacheBefore = snapshotTree(place.cache());

    const AppRemovalOutcome outcome = place.remove(app, { AppMoveHome::cacheOf(app) });

    EXPECT_EQ(outcome.appMethod, AppRemovalOutcome::Method::trash);
    EXPECT_EQ(outcome.failures, QStringList {});
    EXPECT_EQ(outcome.trashedData, QStringList { place.cache() });
    EXPECT_FALSE(QFileInfo::exists(place.bundle()));
    EXPECT_EQ(place.putBack(GetParam().appOnDrive ? drive.path() : QString()), QStringList {});
    EXPECT_EQ(snapshotTree(place.bundle()), bundleBefore);
    EXPECT_EQ(snapshotTree(place.cache()), cacheBefore);
}

INSTANTIATE_TEST_SUITE_P(Places, AppsOnAnExfatDriveTest,
    testing::Values(
        ExfatPlace { "the app on the stick", true }, ExfatPlace { "the home on the stick", false }),
    [](const auto& info) { return caseName(info.param.name); });

// ---- A drive that fails its writes ---------------------------------------------------------------------

struct FailingAppCall {
    const char* name;
    QStringList calls; // as FailingDrive::failOn takes them
};

// The whole home, its Trash and its Applications folder on a drive that fails writes.
class AppsOnAFailingDriveTest : public testing::TestWithParam<FailingAppCall> {
protected:
    void SetUp() override
    {
        if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
        ASSERT_TRUE(place.home.isValid());
        app = place.mover();
        bundleBefore = snapshotTree(place.bundle());
        cacheBefore = snapshotTree(place.cache());
    }

    QStringList trashRecords() const
    {
        return QDir(place.home.dataHome() + "/Trash/info").entryList(QDir::Files | QDir::Hidden);
    }

    FailingDrive drive;
    TempFolderOn homeOnDrive { drive.path() };
    AppMoveHome place;
    InstalledApp app;
    QMap<QByteArray, QString> bundleBefore;
    QMap<QByteArray, QString> cacheBefore;
};

// The app's move fails: the app and its data stay whole, its line names it, no record waits in the Trash,
// and the removal goes through once the drive heals.
TEST_P(AppsOnAFailingDriveTest, TheAppStaysNamedWithItsDataUntilTheDriveHeals)
{
    ASSERT_TRUE(QDir().mkpath(place.home.dataHome() + "/Trash/files"));
    ASSERT_TRUE(QDir().mkpath(place.home.dataHome() + "/Trash/info"));
    drive.failOn(GetParam().calls);

    const AppRemovalOutcome failed = place.remove(app, { AppMoveHome::cacheOf(app) });

    EXPECT_EQ(failed.appMethod, std::nullopt);
    EXPECT_EQ(failed.trashedData, QStringList {});
    EXPECT_EQ(failed.freedBytes, 0);
    ASSERT_EQ(failed.failures.size(), 2) << failed.failures.join('\n').toStdString();
    EXPECT_TRUE(failed.failures[0].startsWith("Mover: ")) << failed.failures[0].toStdString();
    EXPECT_EQ(failed.failures[1], "Mover could not be removed. Its data was left alone.");
    EXPECT_EQ(snapshotTree(place.bundle()), bundleBefore);
    EXPECT_EQ(snapshotTree(place.cache()), cacheBefore);
    EXPECT_EQ(trashRecords(), QStringList {});

    drive.heal();
    const AppRemovalOutcome healed = place.remove(app, { AppMoveHome::cacheOf(app) });
    EXPECT_EQ(healed.appMethod, AppRemovalOutcome::Method::trash);
    EXPECT_EQ(healed.failures, QStringList {});
    EXPECT_EQ(place.putBack({}), QStringList {});
    EXPECT_EQ(snapshotTree(place.bundle()), bundleBefore);
    EXPECT_EQ(snapshotTree(place.cache()), cacheBefore);
}

// Left-behind data whose move fails stays whole and is named by its path; it moves once the drive heals.
TEST_P(AppsOnAFailingDriveTest, LeftBehindDataStaysNamedUntilTheDriveHeals)
{
    ASSERT_TRUE(QDir().mkpath(place.home.dataHome() + "/Trash/files"));
    ASSERT_TRUE(QDir().mkpath(place.home.dataHome() + "/Trash/info"));
    const AppDataItem cache = AppMoveHome::cacheOf(app);
    drive.failOn(GetParam().calls);

    const TrashOutcome failed = AppRemover::removeData({ cache }, place.home.path());

    EXPECT_EQ(failed.trashed, QStringList {});
    ASSERT_EQ(failed.failures.size(), 1);
    EXPECT_EQ(failed.failures[0].url, cache.url);
    EXPECT_FALSE(failed.failures[0].message.isEmpty());
    EXPECT_EQ(snapshotTree(place.cache()), cacheBefore);
    EXPECT_EQ(trashRecords(), QStringList {});

    drive.heal();
    EXPECT_EQ(AppRemover::removeData({ cache }, place.home.path()), (TrashOutcome { { cache.url }, {} }));
    EXPECT_EQ(place.putBack({}), QStringList {});
    EXPECT_EQ(snapshotTree(place.cache()), cacheBefore);
}

INSTANTIATE_TEST_SUITE_P(EachWrite, AppsOnAFailingDriveTest,
    testing::Values(FailingAppCall { "its record cannot be made", { "create:.trashinfo" } },
        FailingAppCall { "its record cannot be written", { "write:.trashinfo" } },
        FailingAppCall { "its record cannot be closed", { "flush:.trashinfo" } },
        FailingAppCall { "its record cannot be synced", { "fsync" } },
        FailingAppCall { "it cannot be renamed", { "rename" } }),
    [](const auto& info) { return caseName(info.param.name); });

} // namespace
