/*
 * Checks how Android SDK components and virtual devices are found on disk, described, and cleared
 * or refused for removal. Most tests build a temporary home, often the damaged one from
 * AndroidHome, add further oddities and compare the whole listing with an expected one. Device
 * listings feed the component listing: the system image an AVD names is marked with that AVD and
 * stops being removable. Links come up throughout, since a linked registration, data folder or AVD
 * home must not be treated as the real thing.
 */
#include "android/AndroidCatalog.h"
#include "android/AndroidCatalogError.h"

#include "core/android/AndroidHome.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vellumtide;
using namespace vellumtide::test;
namespace Catalog = vellumtide::AndroidCatalog;

namespace {

struct LocationCase {
    const char* name;
    Catalog::Environment environment;
    QStringList studioFolders; // folders made in the home before asking
    QString sdk; // relative to the home unless absolute
    QString avdHome;
};

class AndroidLocationsTest : public testing::TestWithParam<LocationCase> { };

TEST_P(AndroidLocationsTest, PicksTheFolders)
{
    TempHome home;
    for (const QString& folder : GetParam().studioFolders)
        home.makeDir(folder);
    const Catalog::Locations found = Catalog::locations(home.path(), GetParam().environment);
    // Absolute paths come from variables and stay as they are; relative ones are placed in this
    // run's temporary home, whose path is not known when the cases are written.
    const auto expected
        = [&home](const QString& path) { return path.startsWith(u'/') ? path : home.filePath(path); };
    EXPECT_EQ(found.sdkRoot, expected(GetParam().sdk));
    EXPECT_EQ(found.avdHome, expected(GetParam().avdHome));
}

// With no usable variable, the SDK is Library/Android/sdk, even when that folder does not exist.
// Android/Sdk is chosen only when it exists and the other does not. An empty variable counts as
// unset, and ANDROID_HOME goes before ANDROID_SDK_ROOT.
INSTANTIATE_TEST_SUITE_P(Environment, AndroidLocationsTest,
    testing::Values(LocationCase { "no variables", {}, {}, "Library/Android/sdk", ".android/avd" },
        LocationCase { "empty ANDROID_HOME falls to ANDROID_SDK_ROOT",
            { { "ANDROID_HOME", "" }, { "ANDROID_SDK_ROOT", "/opt/sdk" } }, {}, "/opt/sdk", ".android/avd" },
        LocationCase { "ANDROID_HOME wins", { { "ANDROID_HOME", "/a" }, { "ANDROID_SDK_ROOT", "/b" } }, {},
            "/a", ".android/avd" },
        LocationCase {
            "ANDROID_AVD_HOME", { { "ANDROID_AVD_HOME", "/avds" } }, {}, "Library/Android/sdk", "/avds" },
        LocationCase {
            "only the studio default exists", {}, { "Android/Sdk" }, "Android/Sdk", ".android/avd" },
        LocationCase { "both defaults exist", {}, { "Android/Sdk", "Library/Android/sdk" },
            "Library/Android/sdk", ".android/avd" },
        LocationCase { "a variable beats the studio default", { { "ANDROID_SDK_ROOT", "/c" } },
            { "Android/Sdk" }, "/c", ".android/avd" }),
    [](const auto& info) { return caseName(info.param.name); });

TEST(AndroidPropertiesTest, ReadsDamagedFilesLeniently)
{
    TempHome home;
    // Comments may start with #, ! or ;. A line splits at its first "=", so "a=b=c" gives a the
    // value "b=c", and lines without a key, a value or any "=" are dropped. Blanks and carriage
    // returns around keys and values go, and the later `path` wins. The bytes before "after" are a
    // Unicode line separator, which must not end up in the key; the literal is split there because
    // "a" would extend the hex escape.
    const QString file = home.writeFile(QStringLiteral("a.ini"),
        "# path=/commented\r\n! x=1\n; y=2\n  Pkg.Desc \t=  Android SDK Platform 34  \r\n"
        "a=b=c\n=nokey\nnovalue=\n[section]\npath=/first\npath=/second\n\xe2\x80\xa8"
        "after=separator\n");
    const QHash<QString, QString> expected { { "Pkg.Desc", "Android SDK Platform 34" }, { "a", "b=c" },
        { "path", "/second" }, { "after", "separator" } };
    EXPECT_EQ(Catalog::readProperties(file), expected);

    // One bad sequence discards the whole file, including the valid `path` line ahead of it.
    const QString invalid = home.writeFile(QStringLiteral("bad.ini"), "path=/x\n\xff\xfe\n");
    EXPECT_TRUE(Catalog::readProperties(invalid).isEmpty()) << "a file that is not UTF-8 counts as empty";
    // The target is the readable file from above, so the empty result is due to the link alone.
    home.makeSymlink(QStringLiteral("link.ini"), file);
    EXPECT_TRUE(Catalog::readProperties(home.filePath(QStringLiteral("link.ini"))).isEmpty());
    EXPECT_TRUE(Catalog::readProperties(home.filePath(QStringLiteral("missing.ini"))).isEmpty());
}

TEST(AndroidValidateTest, RefusesTheRootSiblingsLinksAndMissingItems)
{
    TempHome home;
    const QString root = home.makeDir(QStringLiteral("avd"));
    const QString inside = home.makeDir(QStringLiteral("avd/Pixel.avd"));
    const QString sibling = home.makeDir(QStringLiteral("avd2/Pixel.avd"));
    const QString link = home.makeSymlink(QStringLiteral("avd/Link.avd"), inside);
    EXPECT_NO_THROW(Catalog::validate(inside, root, true));
    // "avd2" begins with the same letters as "avd", so a plain prefix comparison would let the
    // sibling through. The last path does start with the root and a slash, but its ".." leads out
    // of it.
    for (const QString& refused : { root, sibling, link, home.filePath(QStringLiteral("avd/Gone.avd")),
             root + QStringLiteral("/../avd2/Pixel.avd") }) {
        try {
            Catalog::validate(refused, root, true);
            // Reached only when validate() did not throw; the loop then carries on with the
            // remaining paths.
            ADD_FAILURE() << "passed: " << refused.toStdString();
        } catch (const AndroidCatalogError& error) {
            EXPECT_EQ(error.message(), "Refused unsafe Android location: " + refused + ".");
        }
    }
    EXPECT_THROW(Catalog::validate(inside, root, false), AndroidCatalogError) << "a folder is not a file";
}

TEST(AndroidComponentsTest, ListsTheSdkInDiscoveryOrderWithNamesAndVersions)
{
    AndroidHome android;
    const QList<AndroidComponent> found
        = Catalog::components(android.sdk, Catalog::avds(android.home.path(), {}));
    QStringList lines;
    for (const AndroidComponent& component : found)
        lines << toString(component.kind) + " | " + component.displayName + " | "
                + component.version.value_or("-") + " | " + component.avdNames.join(",");
    // The android-33 image has only a package.xml, so its name and version are built from its
    // folders. The android-34 image takes both from source.properties, hence version 14. The
    // platform's properties hold a description but no revision, so its version is the folder name.
    // The checks by index further down rely on this order.
    EXPECT_EQ(lines,
        QStringList({ "systemImage | Android 33 default (x86_64) | android-33 | ",
            "systemImage | Google APIs ARM 64 v8a System Image | 14 | Pixel_8",
            "platform | Android SDK Platform 34 | android-34 | ",
            "buildTools | Build Tools 34.0.0 | 34.0.0 | ", "emulator | Emulator | 35.1.4 | " }))
        << "no codename platform, no hidden build tools, no linked platform tools";
    for (const AndroidComponent& component : found) {
        EXPECT_GT(component.sizeBytes, 0) << component.url.toStdString();
        EXPECT_TRUE(component.modifiedAt.has_value());
    }
    EXPECT_EQ(found[2].url, android.sdkPath("platforms/android-34"));
    EXPECT_TRUE(found[4].isRequired());
    EXPECT_FALSE(found[4].isRemovable());
    EXPECT_FALSE(found[1].isRemovable()) << "an image an AVD boots is in use";
    EXPECT_TRUE(found[0].isRemovable());
}

TEST(AndroidComponentsTest, LinksAnImageReachedThroughALinkAndNamesTheFallbacks)
{
    AndroidHome android;
    android.home.writeFile(QStringLiteral("Library/Android/sdk/system-images/android-TiramisuPrivacySandbox/"
                                          "google_apis_playstore/arm64-v8a/system.img"));
    android.home.writeFile(QStringLiteral("Library/Android/sdk/system-images/android-TiramisuPrivacySandbox/"
                                          "google_apis_playstore/arm64-v8a/package.xml"));
    // The AVDs below name their image through this link, while the SDK scan finds it by its real
    // path. The two match only if links are resolved before comparing.
    android.home.makeSymlink(QStringLiteral("images"), android.sdkPath("system-images"));
    AndroidAVD second;
    second.name = QStringLiteral("Another");
    second.systemImageURL = android.home.filePath(QStringLiteral("images/android-34/google_apis/arm64-v8a"));
    AndroidAVD first = second;
    first.name = QStringLiteral("A_first");
    // The AVDs are passed as "Another", "A_first" but are expected back in name order.
    const QList<AndroidComponent> found
        = Catalog::components(android.sdk, { second, first }, Catalog::Measure::nothing);
    // Five components come from the fixture, plus the image added above, which sorts third, after
    // android-33 and android-34.
    ASSERT_EQ(found.size(), 6);
    EXPECT_EQ(found[2].displayName, "Android TiramisuPrivacySandbox google_apis_playstore (arm64-v8a)");
    EXPECT_EQ(found[2].version, "android-TiramisuPrivacySandbox");
    EXPECT_EQ(found[2].sizeBytes, 0) << "not measured when asked not to";
    EXPECT_EQ(found[1].avdNames, QStringList({ "A_first", "Another" }));
}

TEST(AndroidAVDsTest, ListsRegistrationsThenOrphansWithWhatMayBeRemoved)
{
    AndroidHome android;
    // None of the next four entries counts as a registration: the suffix is in capitals, the name
    // ends in .txt, the file is hidden, or it is a link.
    android.home.writeFile(QStringLiteral(".android/avd/Pixel.INI"), "path=/x\n");
    android.home.writeFile(QStringLiteral(".android/avd/Pixel.avd.txt"));
    android.home.writeFile(QStringLiteral(".android/avd/.hidden.ini"), "path=/x\n");
    android.home.makeSymlink(
        QStringLiteral(".android/avd/Linked.ini"), android.avdFile(QStringLiteral("Tablet.ini")));
    // Here the registration is a real file but its data folder is a link. Such an AVD is still
    // listed, though neither measured nor removable.
    android.home.makeSymlink(
        QStringLiteral(".android/avd/Via.avd"), android.avdFile(QStringLiteral("Tablet.avd")));
    android.home.writeFile(
        QStringLiteral(".android/avd/Via.ini"), "path=" + android.avdPath("Via.avd") + "\n");
    const QList<AndroidAVD> found = Catalog::avds(android.home.path(), {});
    QStringList lines;
    for (const AndroidAVD& avd : found)
        lines << avd.name + " " + avd.url.mid(android.home.path().size())
                + (avd.isRemovable ? " removable" : "");
    // The order is by name, so the orphan Old, which has no .ini, stands among the registered
    // ones. Tablet is registered only by "path.rel=avd/Tablet.avd", which resolves against
    // .android. Shared_A and Shared_B each show as removable although they point to one folder.
    EXPECT_EQ(lines,
        QStringList({ "Old /.android/avd/Old.avd", "Outside /elsewhere/Outside.avd",
            "Pixel_8 /.android/avd/Pixel_8.avd removable", "Shared_A /.android/avd/Shared.avd removable",
            "Shared_B /.android/avd/Shared.avd removable", "Tablet /.android/avd/Tablet.avd removable",
            "Via /.android/avd/Via.avd" }))
        << "sharing is judged by the inventory, not the listing; a linked registration is no registration";
    EXPECT_EQ(found.last().sizeBytes, 0) << "a linked data folder is not measured";

    const AndroidAVD& pixel = found[2];
    EXPECT_EQ(pixel.iniURL, android.avdFile(QStringLiteral("Pixel_8.ini")));
    EXPECT_EQ(pixel.deviceName, "pixel_8");
    EXPECT_EQ(pixel.target, "google_apis") << "config.ini wins over the registration";
    // config.ini gives this path relative to the SDK and with a trailing slash; the result is
    // absolute and has none.
    EXPECT_EQ(pixel.systemImageURL, android.sdkPath("system-images/android-34/google_apis/arm64-v8a"));
    EXPECT_GT(pixel.sizeBytes, 0);
    EXPECT_TRUE(pixel.lastUsedAt.has_value());
    EXPECT_FALSE(found[0].iniURL.has_value());
    EXPECT_GE(found[1].sizeBytes, 2'000) << "an outside folder is measured as the disk holds it";
    EXPECT_TRUE(found[1].isOutside);
    EXPECT_FALSE(found[1].isRemovable);
    EXPECT_FALSE(found[2].isOutside);
}

TEST(AndroidAVDsTest, DatesSnapshotsWithoutFollowingLinks)
{
    AndroidHome android;
    const QString snapshots
        = android.home.makeDir(QStringLiteral(".android/avd/Tablet.avd/snapshots/default_boot"));
    const QString image = android.avdFile(QStringLiteral("Tablet.avd/userdata-qemu.img"));
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
    const QDateTime newer = QDateTime::fromSecsSinceEpoch(1'650'000'000, Qt::UTC);
    const QDateTime linked = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const QString target = android.home.writeFile(QStringLiteral("elsewhere/big/file"));
    android.home.makeSymlink(QStringLiteral(".android/avd/Tablet.avd/snapshots/default_boot/link"),
        android.home.filePath(QStringLiteral("elsewhere/big")));
    // Sets the access and modification times to the same moment, on a link itself rather than its
    // target. The lambda must return void for ASSERT_EQ to compile, and a failure leaves only the
    // lambda, not the test.
    const auto touch = [](const QString& path, const QDateTime& when) {
        const timespec times[2] = { { when.toSecsSinceEpoch(), 0 }, { when.toSecsSinceEpoch(), 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    touch(target, linked);
    touch(android.home.filePath(QStringLiteral("elsewhere/big")), linked);
    const QString snapshot
        = android.home.writeFile(QStringLiteral(".android/avd/Tablet.avd/snapshots/default_boot/ram.bin"));
    touch(snapshot, newer);
    touch(image, old);
    // The folders are dated last because creating ram.bin and the link inside them had refreshed
    // their dates. Left at the present, they could hide the date the test looks for.
    for (const QString& folder : { snapshots, QFileInfo(snapshots).path() })
        touch(folder, old);
    const QList<AndroidAVD> found = Catalog::avds(android.home.path(), {}, Catalog::Measure::nothing);
    const auto tablet = std::find_if(
        found.cbegin(), found.cend(), [](const AndroidAVD& avd) { return avd.name == "Tablet"; });
    ASSERT_NE(tablet, found.cend());
    // The candidates are 1.6 billion seconds for the disk image, 1.65 for ram.bin and 1.7 behind
    // the link. Getting the middle one shows that snapshots count and the link is not followed.
    // config.ini and the link itself still carry the present time, so they are not counted either.
    EXPECT_EQ(tablet->lastUsedAt, newer);
    EXPECT_EQ(tablet->sizeBytes, 0);
}

TEST(AndroidAVDsTest, MissingOrLinkedHomesListNothing)
{
    TempHome home;
    EXPECT_TRUE(Catalog::avds(home.path(), {}).isEmpty());
    home.makeDir(QStringLiteral("real-avd"));
    home.writeFile(QStringLiteral("real-avd/A.ini"), "path=/nowhere/A.avd\n");
    // The same folder is tried twice: through a link at the default place it lists nothing, but
    // named directly by the variable it lists its one AVD.
    home.makeSymlink(QStringLiteral(".android/avd"), home.filePath(QStringLiteral("real-avd")));
    EXPECT_TRUE(Catalog::avds(home.path(), {}).isEmpty());
    const QList<AndroidAVD> viaVariable
        = Catalog::avds(home.path(), { { "ANDROID_AVD_HOME", home.filePath(QStringLiteral("real-avd")) } });
    ASSERT_EQ(viaVariable.size(), 1);
    EXPECT_EQ(viaVariable[0].sizeBytes, 0);
    EXPECT_FALSE(viaVariable[0].isRemovable) << "its folder is missing and outside the AVD home";
}

TEST(AndroidErrorTest, DescribesEachCase)
{
    EXPECT_EQ(AndroidCatalogError::imageInUse({ "Pixel_7", "Tablet" }).message(),
        "This system image is used by AVDs: Pixel_7, Tablet.");
    EXPECT_EQ(AndroidCatalogError::requiredComponent("Emulator").message(),
        "Emulator is required and cannot be removed.");
    EXPECT_EQ(
        AndroidCatalogError::runningAVD("P").message(), "AVD P is running. Stop it before removing it.");
    EXPECT_EQ(AndroidCatalogError::missingItem("P.ini").message(),
        "Android item no longer exists or its registration changed: P.ini.");
    // The detail is passed on unchanged, line break included, with only a full stop added.
    EXPECT_EQ(AndroidCatalogError::trashFailed("a\nb").message(),
        "Could not move Android items to the Trash: a\nb.");
    EXPECT_EQ(androidComponentKindFromString("buildTools"), AndroidComponentKind::buildTools);
    // Kinds are matched by exact case, and an unknown name gives nullopt rather than a default
    // kind.
    EXPECT_EQ(androidComponentKindFromString("BuildTools"), std::nullopt);
}

} // namespace
