#include "android/AndroidCatalog.h"
#include "android/AndroidCatalogError.h"

#include "core/android/AndroidHome.h"
#include "support/FakeTools.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace vellumtide;
using namespace vellumtide::test;
namespace Catalog = vellumtide::AndroidCatalog;

namespace {

class AndroidRemovalTest : public testing::Test {
protected:
    AndroidAVD avd(const QString& name) const
    {
        for (const AndroidAVD& found : Catalog::avds(android.home.path(), {}))
            if (found.name == name) return found;
        ADD_FAILURE() << "no AVD " << name.toStdString();
        return {};
    }
    AndroidComponent component(const QString& relative) const
    {
        for (const AndroidComponent& found :
            Catalog::components(android.sdk, Catalog::avds(android.home.path(), {})))
            if (found.url == android.sdkPath(relative)) return found;
        AndroidComponent missing;
        missing.url = android.sdkPath(relative);
        return missing;
    }

    // The error's text, or "removed".
    template <typename Remove> QString outcome(Remove remove)
    {
        try {
            remove();
            return QStringLiteral("removed");
        } catch (const Error& error) {
            return error.message();
        }
    }
    QString removeAVD(
        const AndroidAVD& avd, const Catalog::RemovalSteps& steps = Catalog::RemovalSteps::standard())
    {
        return outcome([&] { Catalog::removeAVD(avd, android.home.path(), {}, {}, steps); });
    }
    QString remove(const AndroidComponent& component)
    {
        return outcome([&] { Catalog::remove(component, android.home.path(), {}); });
    }

    AndroidHome android;
};

TEST_F(AndroidRemovalTest, AnAVDGoesToTheTrashInItsStagingFolder)
{
    const AndroidAVD tablet = avd(QStringLiteral("Tablet"));
    const TrashOutcome outcome = Catalog::removeAVD(tablet, android.home.path(), {});
    EXPECT_EQ(outcome.trashed, QStringList({ tablet.url, *tablet.iniURL }));
    const QStringList trashed = android.trashed();
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_TRUE(trashed[0].startsWith(".android-trash-"));
    EXPECT_EQ(trashed[0].size(), QStringLiteral(".android-trash-").size() + 36);
    EXPECT_EQ(trashed[0], trashed[0].toUpper().replace(".ANDROID-TRASH-", ".android-trash-"));
    EXPECT_EQ(
        QDir(android.trashFiles() + u'/' + trashed[0]).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList({ "Tablet.avd", "Tablet.ini" }));
    EXPECT_FALSE(QFileInfo::exists(tablet.url));
    EXPECT_FALSE(QFileInfo::exists(*tablet.iniURL));
}

TEST_F(AndroidRemovalTest, RefusesAVDsThatAreNotSafeToRemove)
{
    const QStringList before = AndroidHome::state(android.avdHome);
    AndroidAVD running = avd(QStringLiteral("Pixel_8"));
    running.isRunning = true;
    EXPECT_EQ(removeAVD(running), "AVD Pixel_8 is running. Stop it before removing it.");
    AndroidAVD unregistered = avd(QStringLiteral("Pixel_8"));
    unregistered.iniURL.reset();
    EXPECT_EQ(
        removeAVD(unregistered), "Android item no longer exists or its registration changed: Pixel_8.ini.");
    EXPECT_EQ(removeAVD(avd(QStringLiteral("Shared_A"))),
        "Refused unsafe Android location: " + android.avdFile(QStringLiteral("Shared.avd")) + ".");
    EXPECT_EQ(removeAVD(avd(QStringLiteral("Outside"))),
        "Refused unsafe Android location: " + android.home.filePath(QStringLiteral("elsewhere/Outside.avd"))
            + ".");
    EXPECT_EQ(removeAVD(avd(QStringLiteral("Old"))),
        "Android item no longer exists or its registration changed: Old.ini.");
    {
        RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/userdata-qemu.img")));
        EXPECT_EQ(
            removeAVD(avd(QStringLiteral("Pixel_8"))), "AVD Pixel_8 is running. Stop it before removing it.");
    }
    const AndroidAVD tablet = avd(QStringLiteral("Tablet"));
    android.home.writeFile(
        QStringLiteral(".android/avd/Tablet.ini"), "path=" + android.avdPath("Pixel_8.avd") + "\n");
    EXPECT_EQ(removeAVD(tablet), "Android item no longer exists or its registration changed: Tablet.");
    android.home.writeFile(QStringLiteral(".android/avd/Tablet.ini"), "path.rel=avd/Tablet.avd\n");
    EXPECT_EQ(AndroidHome::state(android.avdHome).size(), before.size());
    EXPECT_TRUE(android.trashed().isEmpty());
}

TEST_F(AndroidRemovalTest, AnUncheckableAVDIsNotRemoved)
{
    FakeTools tools;
    tools.add(QStringLiteral("lsof"), "echo 'lsof: WARNING: can not stat() fuse.gvfsd-fuse' >&2\n");
    const QStringList before = AndroidHome::state(android.avdHome);
    EXPECT_EQ(removeAVD(avd(QStringLiteral("Tablet"))),
        "Cannot verify whether the AVD is running: lsof could not inspect all AVD files.");
    EXPECT_EQ(AndroidHome::state(android.avdHome), before);
}

struct Refusal {
    const char* name;
    int failingRename; // the call of rename that fails with EACCES, 0 for none (moves in, then back)
    bool trashRefuses;
    QString expected; // when the staging folder stays: %1 is it, %2 the registration it holds
    bool stagingStays;
};

class AndroidRefusedMoveTest : public AndroidRemovalTest, public testing::WithParamInterface<Refusal> { };

TEST_P(AndroidRefusedMoveTest, LeavesTheAVDHomeAsItWas)
{
    const QStringList before = AndroidHome::state(android.avdHome);
    int renames = 0;
    int trashCalls = 0;
    Catalog::RemovalSteps steps = Catalog::RemovalSteps::standard();
    const auto rename = steps.rename;
    steps.rename = [&](int from, const char* name, int to, const char* newName) {
        return ++renames == GetParam().failingRename ? EACCES : rename(from, name, to, newName);
    };
    const auto trash = steps.trash;
    steps.trash = [&](const QList<TrashService::Item>& items, const QString& within) {
        ++trashCalls;
        if (!GetParam().trashRefuses) return trash(items, within);
        return TrashOutcome { {}, { { items.first().url, QStringLiteral("The Trash is not available") } } };
    };
    const QString message = removeAVD(avd(QStringLiteral("Tablet")), steps);
    const QStringList hidden
        = QDir(android.avdHome).entryList({ ".android-trash-*" }, QDir::AllEntries | QDir::Hidden);
    EXPECT_EQ(hidden.size(), GetParam().stagingStays ? 1 : 0);
    const QString staging = hidden.isEmpty() ? QString() : android.avdFile(hidden.first());
    const QString expected = GetParam().stagingStays
        ? GetParam().expected.arg(staging, android.avdFile(QStringLiteral("Tablet.ini")))
        : GetParam().expected;
    EXPECT_EQ(message, expected);
    if (GetParam().stagingStays) {
        EXPECT_EQ(
            QDir(staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "Tablet.ini" });
    }
    if (!GetParam().stagingStays) {
        EXPECT_EQ(AndroidHome::state(android.avdHome), before);
        EXPECT_EQ(android.trashed().size(), GetParam().trashRefuses ? 0 : 1)
            << "only the empty staging folder";
        EXPECT_EQ(trashCalls, GetParam().trashRefuses ? 2 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Injected, AndroidRefusedMoveTest,
    testing::Values(Refusal { "the registration's move fails", 2, false,
                        "Could not move Android items to the Trash: Permission denied.", false },
        Refusal { "the Trash refuses the staging folder", 0, true,
            "Could not move Android items to the Trash: The Trash is not available.", false },
        Refusal { "a folder cannot be moved back", 3, true,
            "Could not move Android items to the Trash: The Trash is not available\n"
            "Could not restore %2: Permission denied (it is in %1).",
            true }),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(AndroidRemovalTest, AComponentGoesToTheTrashWhenNothingNeedsIt)
{
    EXPECT_EQ(remove(component(QStringLiteral("build-tools/34.0.0"))), "removed");
    EXPECT_EQ(android.trashed(), QStringList { "34.0.0" });
    AndroidComponent emulator = component(QStringLiteral("emulator"));
    QDir(emulator.url).removeRecursively();
    EXPECT_EQ(remove(emulator), "Emulator is required and cannot be removed.") << "even when it is gone";
    EXPECT_EQ(remove(component(QStringLiteral("system-images/android-34/google_apis/arm64-v8a"))),
        "This system image is used by AVDs: Pixel_8.");
    AndroidComponent image = component(QStringLiteral("system-images/android-33/default/x86_64"));
    android.home.writeFile(QStringLiteral(".android/avd/Tablet.avd/config.ini"),
        "image.sysdir.1=system-images/android-33/default/x86_64\n");
    EXPECT_EQ(remove(image), "This system image is used by AVDs: Tablet.") << "the fresh listing counts";
    AndroidComponent codename = component(QStringLiteral("platforms/android-34"));
    codename.url = android.sdkPath(QStringLiteral("platforms/android-UpsideDownCake"));
    EXPECT_EQ(
        remove(codename), "Android item no longer exists or its registration changed: " + codename.url + ".");
    const QString gone = android.sdkPath(QStringLiteral("ndk/26.1"));
    AndroidComponent ndk = codename;
    ndk.kind = AndroidComponentKind::ndk;
    ndk.url = gone;
    EXPECT_EQ(remove(ndk), "Refused unsafe Android location: " + gone + ".");
    android.home.makeSymlink(
        QStringLiteral("Library/Android/sdk/ndk/linked"), android.sdkPath(QStringLiteral("build-tools")));
    ndk.url = android.sdkPath(QStringLiteral("ndk/linked"));
    EXPECT_EQ(remove(ndk), "Refused unsafe Android location: " + ndk.url + ".");
    EXPECT_EQ(android.trashed(), QStringList { "34.0.0" });
}

TEST_F(AndroidRemovalTest, AComponentFolderSwappedAfterItsChecksIsNotTrashed)
{
    const AndroidComponent tools = component(QStringLiteral("build-tools/34.0.0"));
    Catalog::RemovalSteps steps = Catalog::RemovalSteps::standard();
    const auto trash = steps.trash;
    steps.trash = [&](const QList<TrashService::Item>& items, const QString& within) {
        EXPECT_TRUE(QDir().rename(tools.url, tools.url + "-checked"));
        EXPECT_TRUE(QDir().mkpath(tools.url + "/another"));
        return trash(items, within);
    };

    EXPECT_EQ(outcome([&] { Catalog::remove(tools, android.home.path(), {}, steps); }),
        "Could not move Android items to the Trash: Not moved: the folder changed since the scan.");
    EXPECT_TRUE(android.trashed().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(tools.url + "/another"));
}

TEST_F(AndroidRemovalTest, ATrashFailureIsOneError)
{
    const TrashOutcome failed { {},
        { { "/a", "No longer exists" }, { "/b", "Refused: resolves outside the scanned folder" } } };
    EXPECT_EQ(outcome([&] { Catalog::checkOutcome(failed); }),
        "Could not move Android items to the Trash: No longer exists\nRefused: resolves outside the scanned "
        "folder.");
    const TrashOutcome fine { { "/a" }, {} };
    EXPECT_EQ(Catalog::checkOutcome(fine), fine);
}

} // namespace
