/*
 * Moves emulators (AVDs) and SDK packages of temporary home folders to the Trash and checks the
 * exact error text, what the Trash then holds and what stays on disk. A typical test lists the
 * home to get a record, alters the record or the disk, then removes with that record, so a refusal
 * shows what removal checks for itself. Some tests replace the trash step of RemovalSteps to
 * interfere just before the move or to answer with a failure. The later tests lead ANDROID_HOME or
 * ANDROID_AVD_HOME to folders of the user's and expect inventory and removal to refuse in the same
 * words. A record must be taken before the change it is tested against.
 */
#include "android/AndroidCatalog.h"
#include "android/AndroidCatalogError.h"
#include "base/UserDefaults.h"
#include "scan/HomeMap.h"

#include "core/android/AndroidHome.h"
#include "support/OverlayTemp.h"
#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace vellumtide;
using namespace vellumtide::test;
namespace Catalog = vellumtide::AndroidCatalog;

namespace {

// Gives each test its own AndroidHome, and turns a thrown Error into a string so that a refusal
// and a success can be compared in one line.
class AndroidRemovalTest : public testing::Test {
protected:
    // Lists the home anew at each call, so the record shows the disk as it is then; keep the
    // result in a variable when a test has to act on an older state.
    AndroidAVD avd(const QString& name) const
    {
        for (const AndroidAVD& found : Catalog::avds(android.home.path(), {}))
            if (found.name == name) return found;
        ADD_FAILURE() << "no AVD " << name.toStdString();
        // The failure above is not fatal, so the caller goes on with an empty record, whose iniURL
        // must not be dereferenced.
        return {};
    }
    // Matches on the full path, after a listing that also takes in the home's AVDs.
    AndroidComponent component(const QString& relative) const
    {
        for (const AndroidComponent& found :
            Catalog::components(android.sdk, Catalog::avds(android.home.path(), {})))
            if (found.url == android.sdkPath(relative)) return found;
        // Unlike avd(), a package that is not listed is no failure here: the caller gets a record
        // with just the path filled in, and removing it shows what the catalog says.
        AndroidComponent missing;
        missing.url = android.sdkPath(relative);
        return missing;
    }

    // The error's text, or "removed".
    template <typename Remove> QString outcome(Remove remove)
    {
        // Only Error becomes text. An exception of another type leaves the helper and fails the
        // test in gtest.
        try {
            remove();
            return QStringLiteral("removed");
        } catch (const Error& error) {
            return error.message();
        }
    }
    // The empty environment passed on means that no ANDROID_ variable of the machine is handed to
    // the catalog by the test.
    QString removeAVD(
        const AndroidAVD& avd, const Catalog::RemovalSteps& steps = Catalog::RemovalSteps::standard())
    {
        return outcome([&] { Catalog::removeAVD(avd, android.home.path(), {}, steps); });
    }
    QString remove(const AndroidComponent& component)
    {
        return outcome([&] { Catalog::remove(component, android.home.path(), {}); });
    }

    AndroidHome android;
};

TEST_F(AndroidRemovalTest, AnAVDAndItsRegistrationGoBackFromTheTrashToTheirOwnPlaces)
{
    const AndroidAVD tablet = avd(QStringLiteral("Tablet"));
    const TrashOutcome outcome = Catalog::removeAVD(tablet, android.home.path(), {});
    // The order counts here: the folder goes first and its registration second, which the tests
    // with a replaced trash step rely on.
    EXPECT_EQ(outcome.trashed, QStringList({ tablet.url, *tablet.iniURL }));
    EXPECT_EQ(android.trashed(), QStringList({ "Tablet.avd", "Tablet.ini" }));
    // The registration is an entry of its own in the Trash and is not tucked into the folder,
    // where putting the folder back would leave it in the wrong place.
    EXPECT_FALSE(QFileInfo::exists(android.trashFiles() + "/Tablet.avd/Tablet.ini"));
    QList<QByteArray> places;
    for (const TrashEntry& entry : readTrash(android.home.dataHome() + "/Trash")) {
        EXPECT_TRUE(entry.valid);
        places << entry.originalPath;
    }
    // Sorted so that the order in which the Trash is read does not matter; "Tablet.avd" comes
    // before "Tablet.ini", as the expected list has it.
    std::sort(places.begin(), places.end());
    EXPECT_EQ(
        places, QList<QByteArray>({ QFile::encodeName(tablet.url), QFile::encodeName(*tablet.iniURL) }));
    EXPECT_FALSE(QFileInfo::exists(tablet.url));
    EXPECT_FALSE(QFileInfo::exists(*tablet.iniURL));

    // A file manager puts each back where it came from, and the emulator is registered again.
    EXPECT_TRUE(putBackEverything(android.home.dataHome() + "/Trash").isEmpty());
    // A fresh listing, since the old record would say nothing of what was restored.
    const AndroidAVD back = avd(QStringLiteral("Tablet"));
    EXPECT_EQ(back.url, tablet.url);
    EXPECT_EQ(back.iniURL, tablet.iniURL);
    EXPECT_TRUE(back.isRemovable);
    EXPECT_FALSE(QFileInfo::exists(tablet.url + "/Tablet.ini"));
}

TEST_F(AndroidRemovalTest, ARegistrationPutInPlaceAfterTheCheckStays)
{
    const AndroidAVD tablet = avd(QStringLiteral("Tablet"));
    const QString registration = *tablet.iniURL;
    Catalog::RemovalSteps steps = Catalog::RemovalSteps::standard();
    // A copy taken before the step is replaced. The lambda calls this copy; calling steps.trash
    // from inside would lead back to the lambda itself.
    const auto trash = steps.trash;
    steps.trash = [&](const QList<TrashService::Item>& items, const QString& within) {
        // While the folder goes, another file takes the registration's name (made first, so that it can't
        // take over the registration's inode).
        if (items.first().url == tablet.url) {
            // Reached only in the call that carries the AVD's folder. The later call for the
            // registration passes straight through and meets the replaced file.
            QFile other(registration + ".new");
            EXPECT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("path=/elsewhere/Other.avd\n");
            // Closing writes out what QFile has buffered, so the file is complete before it takes
            // the other's name.
            other.close();
            // std::rename replaces an existing file in one step, while QFile::rename refuses when
            // the target exists.
            EXPECT_EQ(std::rename(QFile::encodeName(other.fileName()), QFile::encodeName(registration)), 0);
        }
        return trash(items, within);
    };

    // A removal that got halfway reports both halves: first the item that stays, with the reason,
    // then on a new line the one already moved. The closing full stop comes once, after the last
    // line.
    EXPECT_EQ(removeAVD(tablet, steps),
        "Could not move Android items to the Trash: " + registration
            + " stays: Not moved: the folder changed since the scan\n" + tablet.url + " is in the Trash.");
    EXPECT_EQ(android.trashed(), QStringList { "Tablet.avd" });
    QFile kept(registration);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "path=/elsewhere/Other.avd\n") << "only the file that was checked goes";
}

TEST_F(AndroidRemovalTest, APackageGoesToTheTrashNamedByItsPlaceAndLeavesNoEmptyFolders)
{
    // The name in the Trash is the path below the SDK with its slashes turned into spaces, so that
    // several packages ending in "x86_64" can be told apart there.
    const AndroidComponent image = component(QStringLiteral("system-images/android-33/default/x86_64"));
    EXPECT_EQ(remove(image), "removed");
    EXPECT_EQ(android.trashed(), QStringList { "system-images android-33 default x86_64" });
    const std::vector<TrashEntry> entries = readTrash(android.home.dataHome() + "/Trash");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].originalPath, QFile::encodeName(image.url)) << "restored to its own place";
    // The package is the x86_64 folder alone; its parents "default" and "android-33" held nothing
    // else and go too. The image under android-34 has to stay.
    EXPECT_FALSE(QFileInfo::exists(android.sdkPath("system-images/android-33"))) << "emptied by the removal";
    EXPECT_TRUE(QFileInfo::exists(android.sdkPath("system-images/android-34/google_apis/arm64-v8a")));
}

TEST_F(AndroidRemovalTest, RefusesAVDsThatAreNotSafeToRemove)
{
    const QStringList before = AndroidHome::state(android.avdHome);
    AndroidAVD running = avd(QStringLiteral("Pixel_8"));
    // No process is started here: the flag in the record is enough for a refusal, with words of
    // its own.
    running.isRunning = true;
    EXPECT_EQ(removeAVD(running), "AVD Pixel_8 is running. Stop it before removing it.");
    AndroidAVD unregistered = avd(QStringLiteral("Pixel_8"));
    // The AVD is still registered on disk, but a record without its registration is refused, and
    // the message names the file that was expected.
    unregistered.iniURL.reset();
    EXPECT_EQ(
        removeAVD(unregistered), "Android item no longer exists or its registration changed: Pixel_8.ini.");
    // The message names the shared folder and not the AVD. Shared_B is listed beside Shared_A, and
    // removing the folder for one would take it from the other.
    EXPECT_EQ(removeAVD(avd(QStringLiteral("Shared_A"))),
        "Refused unsafe Android location: " + android.avdFile(QStringLiteral("Shared.avd")) + ".");
    // The registration lies in the AVD home but leads to a folder outside it, so the folder's
    // place decides and not that of the registration.
    EXPECT_EQ(removeAVD(avd(QStringLiteral("Outside"))),
        "Refused unsafe Android location: " + android.home.filePath(QStringLiteral("elsewhere/Outside.avd"))
            + ".");
    EXPECT_EQ(removeAVD(avd(QStringLiteral("Old"))),
        "Android item no longer exists or its registration changed: Old.ini.");
    {
        // Started since the listing: the Trash's door sees it.
        RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/userdata-qemu.img")));
        EXPECT_EQ(removeAVD(avd(QStringLiteral("Pixel_8"))),
            QStringLiteral("Could not move Android items to the Trash: Not moved: in use by qemu-system-x86 "
                           "(process %1).")
                .arg(emulator.pid()));
    }
    // Taken before the registration is rewritten. The record still means Tablet.avd while the file
    // on disk now leads to Pixel_8.avd; trusting the record alone would remove a folder whose
    // registration no longer points to it.
    const AndroidAVD tablet = avd(QStringLiteral("Tablet"));
    android.home.writeFile(
        QStringLiteral(".android/avd/Tablet.ini"), "path=" + android.avdPath("Pixel_8.avd") + "\n");
    EXPECT_EQ(removeAVD(tablet), "Android item no longer exists or its registration changed: Tablet.");
    android.home.writeFile(QStringLiteral(".android/avd/Tablet.ini"), "path.rel=avd/Tablet.avd\n");
    // Only the number of entries is compared, since this test has itself rewritten Tablet.ini
    // since the first count.
    EXPECT_EQ(AndroidHome::state(android.avdHome).size(), before.size());
    EXPECT_TRUE(android.trashed().isEmpty());
}

// In a container the home lies on an overlay, whose files show another device than their folders: the
// check at removal still sees the emulator holding a file deep inside the AVD.
TEST(AndroidRemovalOnAnOverlayTest, AnAVDAnEmulatorHoldsIsRefusedAndStays)
{
    // Must come before AndroidHome, so that the home is made on the overlay, which the assertion
    // on the path below confirms. It is also destroyed after the home, as locals go in reverse
    // order.
    OverlayTemp overlay;
    if (!overlay.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(overlay.skipReason().toStdString());
    AndroidHome android;
    ASSERT_TRUE(android.home.path().startsWith(overlay.path() + u'/'));
    const QString held = android.home.writeFile(
        QStringLiteral(".android/avd/Pixel_8.avd/snapshots/default_boot/ram.bin"), "ram");
    std::optional<AndroidAVD> pixel;
    for (const AndroidAVD& found : Catalog::avds(android.home.path(), {}))
        if (found.name == "Pixel_8") pixel = found;
    // Fatal on purpose: the optional is dereferenced below.
    ASSERT_TRUE(pixel);
    const QStringList before = AndroidHome::state(android.avdHome);
    RunningProcess emulator(held);
    try {
        // The standard steps run here, with nothing injected, so the refusal comes from the real
        // check of who holds the files.
        Catalog::removeAVD(*pixel, android.home.path(), {});
        ADD_FAILURE() << "a running AVD was removed";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("Could not move Android items to the Trash: Not moved: in use by qemu-system-x86 "
                           "(process %1).")
                .arg(emulator.pid()));
    }
    // Nothing was rewritten since the first state, so the whole state is compared and not just its
    // size.
    EXPECT_EQ(AndroidHome::state(android.avdHome), before);
    EXPECT_TRUE(android.trashed().isEmpty());
}

// A FUSE drive whose daemon stopped (as a dead sshfs) inside one AVD: its removal fails closed within
// the check's bound and names the drive; another AVD goes as ever.
TEST_F(AndroidRemovalTest, AStoppedFuseDriveHoldsUpOnlyTheAVDItLiesIn)
{
    StoppedFuseDrive drive(android.avdFile(QStringLiteral("Pixel_8.avd")));
    if (!drive.stopAfterWriting(QStringLiteral("snapshot.img"), "snapshot"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    // Replaces the trash step by the real Trash with a shorter limit, so that a drive that never
    // answers costs the test about two seconds.
    const Catalog::RemovalSteps steps { [](const QList<TrashService::Item>& items, const QString& within) {
        TrashService::Steps door;
        // The expected message below says "within 2 seconds"; change both together.
        door.usersTimeout = 2;
        return TrashService::trash(items, within, {}, door);
    } };
    const QString refused = removeAVD(avd(QStringLiteral("Pixel_8")), steps);
    // Only the start of the message is pinned down; what follows the time limit may vary.
    EXPECT_TRUE(
        refused.startsWith("Could not move Android items to the Trash: Not moved: could not tell whether "
                           "a program uses it: the file system at "
            + drive.path() + " did not answer within 2 seconds"))
        << refused.toStdString();
    EXPECT_TRUE(QFileInfo::exists(android.avdFile(QStringLiteral("Pixel_8.avd/config.ini"))));
    // The same steps and the same stopped drive, but this AVD has no files on it, so the check
    // ends well and the move goes through.
    EXPECT_EQ(removeAVD(avd(QStringLiteral("Tablet")), steps), "removed");
}

// One way the Trash can refuse during the removal of an AVD, which calls it twice: call 1 for the
// folder, call 2 for the registration.
struct Refusal {
    const char* name;
    int refusingCall; // the call of the Trash that refuses its items
    QString expected; // %1 is the AVD's folder, %2 its registration
    // Also tells whether the folder stays: an empty list means that the first call was refused and
    // nothing moved.
    QStringList trashed; // what the Trash holds afterwards
};

// Takes over the fixture's helpers and adds the parameter, which is why it derives from both and
// not from TestWithParam.
class AndroidRefusedMoveTest : public AndroidRemovalTest, public testing::WithParamInterface<Refusal> { };

TEST_P(AndroidRefusedMoveTest, LeavesWhatTheTrashRefusedInPlaceAndSaysSo)
{
    int trashCalls = 0;
    Catalog::RemovalSteps steps = Catalog::RemovalSteps::standard();
    const auto trash = steps.trash;
    steps.trash = [&](const QList<TrashService::Item>& items, const QString& within) {
        // Counts from 1. With refusingCall 2 the first call makes 1, which differs, so the folder
        // really moves; the second makes 2 and is refused without touching the disk.
        if (++trashCalls != GetParam().refusingCall) return trash(items, within);
        // An outcome with nothing trashed and one failure, in the shape that checkOutcome turns
        // into an error.
        return TrashOutcome { {}, { { items.first().url, QStringLiteral("The Trash is not available") } } };
    };
    const QString message = removeAVD(avd(QStringLiteral("Tablet")), steps);
    const QString folder = android.avdFile(QStringLiteral("Tablet.avd"));
    const QString registration = android.avdFile(QStringLiteral("Tablet.ini"));
    // Both places are filled in at once, whatever their order in the text; the first case has no
    // placeholders and stays as it is.
    EXPECT_EQ(message, GetParam().expected.arg(folder, registration));
    // Holds in both cases: when the folder is refused, the registration is not tried, so no AVD is
    // left without its registration.
    EXPECT_TRUE(QFileInfo::exists(registration));
    EXPECT_EQ(QFileInfo::exists(folder), GetParam().trashed.isEmpty());
    EXPECT_EQ(android.trashed(), GetParam().trashed);
}

// The names are sentences with spaces, while gtest allows only letters, digits and underscores in
// a test's name, hence caseName.
INSTANTIATE_TEST_SUITE_P(Injected, AndroidRefusedMoveTest,
    testing::Values(Refusal { "the Trash refuses the folder", 1,
                        "Could not move Android items to the Trash: The Trash is not available.", {} },
        Refusal { "the Trash refuses the registration", 2,
            "Could not move Android items to the Trash: %2 stays: The Trash is not available\n"
            "%1 is in the Trash.",
            { "Tablet.avd" } }),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(AndroidRemovalTest, AComponentGoesToTheTrashWhenNothingNeedsIt)
{
    EXPECT_EQ(remove(component(QStringLiteral("build-tools/34.0.0"))), "removed");
    EXPECT_EQ(android.trashed(), QStringList { "build-tools 34.0.0" });
    AndroidComponent emulator = component(QStringLiteral("emulator"));
    // The folder goes after the listing, to show which rule wins: "required" is reported ahead of
    // "no longer exists".
    QDir(emulator.url).removeRecursively();
    EXPECT_EQ(remove(emulator), "Emulator is required and cannot be removed.") << "even when it is gone";
    EXPECT_EQ(remove(component(QStringLiteral("system-images/android-34/google_apis/arm64-v8a"))),
        "This system image is used by AVDs: Pixel_8.");
    // Listed while no AVD uses it. The config written next makes Tablet boot from it, and removal
    // must go by the AVDs as they are now and not by this older record.
    AndroidComponent image = component(QStringLiteral("system-images/android-33/default/x86_64"));
    android.home.writeFile(QStringLiteral(".android/avd/Tablet.avd/config.ini"),
        "image.sysdir.1=system-images/android-33/default/x86_64\n");
    EXPECT_EQ(remove(image), "This system image is used by AVDs: Tablet.") << "the fresh listing counts";
    AndroidComponent codename = component(QStringLiteral("platforms/android-34"));
    // The rest of the record is that of a listed platform; only the path differs, and that alone
    // is enough for a refusal.
    codename.url = android.sdkPath(QStringLiteral("platforms/android-UpsideDownCake"));
    EXPECT_EQ(
        remove(codename), "Android item no longer exists or its registration changed: " + codename.url + ".");
    const QString gone = android.sdkPath(QStringLiteral("ndk/26.1"));
    // Copied for its remaining fields; kind and path are set anew. Here the refusal is about the
    // location and not about an item that has gone.
    AndroidComponent ndk = codename;
    ndk.kind = AndroidComponentKind::ndk;
    ndk.url = gone;
    EXPECT_EQ(remove(ndk), "Refused unsafe Android location: " + gone + ".");
    // The link leads to a real folder of the same SDK, yet it is refused: moving by way of a link
    // could hit build-tools while the record speaks of an ndk.
    android.home.makeSymlink(
        QStringLiteral("Library/Android/sdk/ndk/linked"), android.sdkPath(QStringLiteral("build-tools")));
    ndk.url = android.sdkPath(QStringLiteral("ndk/linked"));
    EXPECT_EQ(remove(ndk), "Refused unsafe Android location: " + ndk.url + ".");
    // Just the first removal got through; none of the refused ones left anything in the Trash.
    EXPECT_EQ(android.trashed(), QStringList { "build-tools 34.0.0" });
}

TEST_F(AndroidRemovalTest, AComponentFolderSwappedAfterItsChecksIsNotTrashed)
{
    const AndroidComponent tools = component(QStringLiteral("build-tools/34.0.0"));
    Catalog::RemovalSteps steps = Catalog::RemovalSteps::standard();
    const auto trash = steps.trash;
    steps.trash = [&](const QList<TrashService::Item>& items, const QString& within) {
        // The checked folder is moved aside and a new one takes its path, so the path still exists
        // and a check by name alone would pass. The items are handed on unchanged, so the Trash
        // step itself has to notice the swap.
        EXPECT_TRUE(QDir().rename(tools.url, tools.url + "-checked"));
        EXPECT_TRUE(QDir().mkpath(tools.url + "/another"));
        return trash(items, within);
    };

    EXPECT_EQ(outcome([&] { Catalog::remove(tools, android.home.path(), {}, steps); }),
        "Could not move Android items to the Trash: Not moved: the folder changed since the scan.");
    EXPECT_TRUE(android.trashed().isEmpty());
    // The newcomer stays with its content, as it was never checked.
    EXPECT_TRUE(QFileInfo::exists(tools.url + "/another"));
}

TEST_F(AndroidRemovalTest, ATrashFailureIsOneError)
{
    // First what was trashed, here nothing, then pairs of path and reason. The message joins the
    // reasons with line breaks, leaves out the paths and ends with one full stop.
    const TrashOutcome failed { {},
        { { "/a", "No longer exists" }, { "/b", "Refused: resolves outside the scanned folder" } } };
    EXPECT_EQ(outcome([&] { Catalog::checkOutcome(failed); }),
        "Could not move Android items to the Trash: No longer exists\nRefused: resolves outside the scanned "
        "folder.");
    const TrashOutcome fine { { "/a" }, {} };
    // Without failures the outcome comes back unchanged, so the caller can still read what was
    // trashed.
    EXPECT_EQ(Catalog::checkOutcome(fine), fine);
}

} // namespace

namespace {

void gitRepository(const QString& folder)
{
    // Needs git on the machine. ASSERT only leaves this helper, not the test that called it: the
    // test is marked as failed but runs on.
    ASSERT_EQ(QProcess::execute("git", { "init", "-q", folder }), 0);
}

// An SDK of the user's own making: $ANDROID_HOME leads to their Documents, where build-tools holds a
// git repository of theirs beside what looks like a package.
TEST(AndroidUserFolderTest, AnSDKInAUserFolderIsLeftAloneInWords)
{
    TempHome home;
    home.writeFile("Documents/build-tools/notes/README.md", "mine\n");
    gitRepository(home.filePath("Documents/build-tools/notes"));
    // Looks like a real package, so that an empty list of components can only come from the
    // refusal of the whole folder.
    home.writeFile("Documents/platforms/android-34/source.properties", "Pkg.Desc=Android SDK Platform 34\n");
    home.writeFile("Documents/Taxes-2025.pdf", "pdf");
    const Catalog::Environment environment { { "ANDROID_HOME", home.filePath("Documents") } };
    const QStringList before = AndroidHome::state(home.filePath("Documents"));
    const QString words = "The Android SDK folder ~/Documents is left alone: it is your Documents folder.";

    const AndroidInventory inventory = Catalog::inventory(home.path(), environment);
    EXPECT_TRUE(inventory.components.isEmpty());
    EXPECT_EQ(inventory.sdkRefusal, words);
    // Built by hand, as inventory lists nothing to remove. Removal therefore has to refuse the SDK
    // folder itself and can't count on the listing having hidden it.
    AndroidComponent platform;
    platform.kind = AndroidComponentKind::platform;
    platform.url = home.filePath("Documents/platforms/android-34");
    try {
        Catalog::remove(platform, home.path(), environment);
        ADD_FAILURE() << "removed";
    } catch (const AndroidCatalogError& error) {
        EXPECT_EQ(error.message(), words);
    }
    EXPECT_EQ(AndroidHome::state(home.filePath("Documents")), before);
    // Not even the Trash's folder was made, so the refusal came before the move was begun.
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/Trash/files"));
}

// An SDK folder named where the user's own things are: nothing in it is listed, whatever looks like a
// package there.
struct RefusedSDKCase {
    const char* name;
    const char* sdk; // relative to the home
    const char* repository; // a git repository made first, relative to the home; none when empty
    const char* words;
};

class RefusedSDKTest : public testing::TestWithParam<RefusedSDKCase> { };

TEST_P(RefusedSDKTest, ListsNothingAndSaysWhy)
{
    const RefusedSDKCase& c = GetParam();
    TempHome home;
    // Reads the first character, so an empty string means no repository; the pointer itself must
    // not be null.
    if (*c.repository) {
        home.makeDir(c.repository);
        gitRepository(home.filePath(c.repository));
    }
    home.writeFile(
        QString(c.sdk) + "/platforms/android-34/source.properties", "Pkg.Desc=Android SDK Platform 34\n");
    const AndroidInventory inventory
        = Catalog::inventory(home.path(), { { "ANDROID_HOME", home.filePath(c.sdk) } });
    EXPECT_TRUE(inventory.components.isEmpty());
    EXPECT_EQ(inventory.sdkRefusal, c.words);
}

// The words depend on how the two paths relate: with both at work/app the SDK "is a project", with
// the SDK at work/app/sdk it "lies in the project", which is then named.
INSTANTIATE_TEST_SUITE_P(Folders, RefusedSDKTest,
    testing::Values(
        RefusedSDKCase { "inside a user folder", "Downloads/sdk", "",
            "The Android SDK folder ~/Downloads/sdk is left alone: it lies in your Downloads folder." },
        RefusedSDKCase { "a repository", "work/app", "work/app",
            "The Android SDK folder ~/work/app is left alone: it is a project." },
        RefusedSDKCase { "inside a repository", "work/app/sdk", "work/app",
            "The Android SDK folder ~/work/app/sdk is left alone: it lies in the project ~/work/app." }),
    [](const auto& info) { return caseName(info.param.name); });

// $ANDROID_AVD_HOME set to a folder of the user's: an emulator registered there is neither listed nor
// removed, and the image it boots stays in use.
struct RefusedAVDHomeCase {
    const char* name;
    const char* avdHome; // relative to the home
    const char* words;
};

class RefusedAVDHomeTest : public testing::TestWithParam<RefusedAVDHomeCase> { };

TEST_P(RefusedAVDHomeTest, LeavesTheFolderAloneInWords)
{
    const RefusedAVDHomeCase& row = GetParam();
    AndroidHome android;
    TempHome& home = android.home;
    // Set for each row, so ~/Code is the projects folder even where the AVD home is Documents. The
    // setting is shared by the whole process and is removed at the end, or it would reach later
    // tests.
    UserDefaults::standard()->setValue(QLatin1String(HomeMap::projectsFolderKey), home.filePath("Code"));
    const QString avdHome = home.filePath(QLatin1String(row.avdHome));
    home.writeFile(QLatin1String(row.avdHome) + QStringLiteral("/notes.txt"), "mine\n");
    home.writeFile(QLatin1String(row.avdHome) + QStringLiteral("/Phone.ini"),
        "path=" + avdHome.toUtf8() + "/Phone.avd\n");
    // Ties Phone to an image of the SDK. The path ends in a slash here, and the image must still
    // be recognised as the one without it.
    home.writeFile(QLatin1String(row.avdHome) + QStringLiteral("/Phone.avd/config.ini"),
        "image.sysdir.1=system-images/android-33/default/x86_64/\n");
    home.writeFile(
        QLatin1String(row.avdHome) + QStringLiteral("/Phone.avd/userdata-qemu.img"), QByteArray(8000, 'u'));
    // The SDK is named separately and is acceptable, so its components are listed although the AVD
    // home is refused.
    const Catalog::Environment environment { { "ANDROID_SDK_ROOT", android.sdk },
        { "ANDROID_AVD_HOME", avdHome } };
    const QStringList before = AndroidHome::state(avdHome);

    const AndroidInventory inventory = Catalog::inventory(home.path(), environment);
    EXPECT_TRUE(inventory.avds.isEmpty());
    EXPECT_EQ(inventory.avdHomeRefusal, QLatin1String(row.words));
    for (const AndroidComponent& component : inventory.components) {
        if (component.url == android.sdkPath("system-images/android-33/default/x86_64")) {
            // Phone is missing from the inventory's AVDs, yet it still counts as a user of the
            // image, which would otherwise look free to remove.
            EXPECT_EQ(component.avdNames, QStringList { "Phone" });
        }
    }
    // Filled in by hand with a folder and registration that do exist, so the refusal is due to the
    // AVD home and not to a missing item.
    AndroidAVD phone;
    phone.name = QStringLiteral("Phone");
    phone.url = avdHome + QStringLiteral("/Phone.avd");
    phone.iniURL = avdHome + QStringLiteral("/Phone.ini");
    try {
        Catalog::removeAVD(phone, home.path(), environment);
        ADD_FAILURE() << "removed";
    } catch (const AndroidCatalogError& error) {
        EXPECT_EQ(error.message(), QLatin1String(row.words));
    }
    EXPECT_EQ(AndroidHome::state(avdHome), before);
    EXPECT_TRUE(android.trashed().isEmpty());
    UserDefaults::standard()->remove(QLatin1String(HomeMap::projectsFolderKey));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedAVDHomeTest,
    testing::Values(RefusedAVDHomeCase { "the projects folder", "Code",
                        "The Android emulators folder ~/Code is left alone: it is your projects folder." },
        RefusedAVDHomeCase { "a user folder", "Documents",
            "The Android emulators folder ~/Documents is left alone: it is your Documents folder." },
        RefusedAVDHomeCase { "a folder inside a user folder", "Documents/emulators",
            "The Android emulators folder ~/Documents/emulators is left alone: it lies in your Documents "
            "folder." }),
    [](const auto& info) { return caseName(info.param.name); });

// Only a folder the SDK manager made is a package, and only a system image's own folders go with it.
TEST(AndroidUserFolderTest, OnlyPackagesAreListedAndTheSDKsOwnFoldersStay)
{
    TempHome home;
    const QString sdk = home.filePath("Android/Sdk");
    // A package.xml or a source.properties marks a package. The folders "mine" and "scratch" sit
    // at the same depth without either and must not be listed.
    home.writeFile("Android/Sdk/build-tools/35.0.0/package.xml", "<sdk:repository/>\n");
    home.writeFile("Android/Sdk/build-tools/mine/build.sh", "echo\n");
    gitRepository(home.filePath("Android/Sdk/build-tools/mine"));
    home.writeFile("Android/Sdk/ndk/27.0/source.properties", "Pkg.Revision=27.0\n");
    home.writeFile("Android/Sdk/ndk/scratch/notes.txt", "mine\n");
    const Catalog::Environment environment { { "ANDROID_HOME", sdk } };

    const AndroidInventory inventory = Catalog::inventory(home.path(), environment);
    QStringList urls;
    for (const AndroidComponent& component : inventory.components)
        urls << component.url;
    EXPECT_EQ(urls, QStringList({ sdk + "/build-tools/35.0.0", sdk + "/ndk/27.0" }));
    EXPECT_TRUE(inventory.sdkRefusal.isEmpty());

    // The list was just checked to hold two entries, so first and last are the build tools and the
    // ndk.
    Catalog::remove(inventory.components.first(), home.path(), environment);
    Catalog::remove(inventory.components.last(), home.path(), environment);
    EXPECT_EQ(QDir(home.dataHome() + "/Trash/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList({ "build-tools 35.0.0", "ndk 27.0" }));
    EXPECT_TRUE(QFileInfo::exists(sdk + "/build-tools/mine/.git"));
    EXPECT_TRUE(QFileInfo(sdk + "/ndk").isDir());
    // The user's folder beside the removed package is still there; clearing the category folder as
    // a whole would have taken it along.
    EXPECT_TRUE(QDir(sdk + "/ndk").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).contains("scratch"));
}

TEST(AndroidUserFolderTest, AnEmptiedCategoryFolderOfTheSDKStays)
{
    TempHome home;
    const QString sdk = home.filePath("Android/Sdk");
    home.writeFile("Android/Sdk/build-tools/35.0.0/package.xml", "<sdk:repository/>\n");
    home.writeFile("Android/Sdk/system-images/android-35/default/x86_64/package.xml", "<sdk:repository/>\n");
    const Catalog::Environment environment { { "ANDROID_HOME", sdk } };
    // The inventory is taken once, before the first removal, and lives until the loop ends,
    // because the loop's reference to its member keeps the whole temporary alive.
    for (const AndroidComponent& component : Catalog::inventory(home.path(), environment).components)
        Catalog::remove(component, home.path(), environment);
    // Both category folders are empty now and still stay, while the image's parents "android-35"
    // and "default" go: clearing upwards stops below the category.
    EXPECT_TRUE(QFileInfo(sdk + "/build-tools").isDir());
    EXPECT_TRUE(QFileInfo(sdk + "/system-images").isDir());
    EXPECT_FALSE(QFileInfo::exists(sdk + "/system-images/android-35")) << "the image's own folders go";
}

} // namespace
