#include "android/AndroidCatalog.h"
#include "android/AndroidCatalogError.h"

#include "support/TempHome.h"
#include "support/TrashInfoReader.h"
#include "support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

// A home whose SDK packages hold the user's signing key, and whose emulator folder may be named as the SDK.
class AndroidSdkOwnershipTest : public ::testing::Test {
protected:
    test::TempHome home;

    void write(const QString& relative, const QByteArray& contents = "x") const
    {
        ASSERT_FALSE(home.writeFile(relative, contents).isEmpty()) << relative.toStdString();
    }
    void platform(const QString& sdk, const QString& api) const
    {
        write(sdk + "/platforms/" + api + "/android.jar", QByteArray(4000, 'j'));
        write(sdk + "/platforms/" + api + "/source.properties", "Pkg.Desc=Android SDK Platform\n");
        write(sdk + "/platforms/" + api + "/data/fonts/Roboto.ttf");
    }
    AndroidCatalog::Environment sdkAt(const QString& relative) const
    {
        return { { "ANDROID_HOME", home.filePath(relative) } };
    }
    QMap<QString, QByteArray> digest() const
    {
        return test::treeDigest(home.path(), { ".local/share/Trash" });
    }
    QStringList trashed() const
    {
        QStringList paths;
        for (const test::TrashEntry& entry : test::readTrash(home.dataHome() + "/Trash"))
            paths.append(QDir(home.path()).relativeFilePath(QFile::decodeName(entry.originalPath)));
        paths.sort();
        return paths;
    }
};

TEST_F(AndroidSdkOwnershipTest, TheEmulatorsFolderNamedAsTheSdkIsNoSdkAndNothingOfItGoes)
{
    write(".android/adbkey", "-----BEGIN PRIVATE KEY-----\n");
    home.makeDir(".android/avd");
    platform(".android", "android-34");
    write(".android/platforms/android-34/release-upload.jks", "keystore");
    const QMap<QString, QByteArray> before = digest();

    const AndroidInventory inventory = AndroidCatalog::inventory(home.path(), sdkAt(".android"));

    EXPECT_TRUE(inventory.components.isEmpty());
    EXPECT_EQ(inventory.sdkRefusal,
        "The Android SDK folder ~/.android is left alone: it is the emulator's folder, not an SDK.");
    AndroidComponent listedBefore;
    listedBefore.url = home.filePath(".android/platforms/android-34");
    listedBefore.displayName = "Android SDK Platform";
    EXPECT_THROW(AndroidCatalog::remove(listedBefore, home.path(), sdkAt(".android")), AndroidCatalogError);
    EXPECT_EQ(trashed(), QStringList());
    EXPECT_EQ(digest(), before);
}

TEST_F(AndroidSdkOwnershipTest, AFolderWithoutTheSdksOwnToolsIsNoSdk)
{
    platform("Documents-like/sdk", "android-34");
    const AndroidInventory inventory = AndroidCatalog::inventory(home.path(), sdkAt("Documents-like/sdk"));
    EXPECT_TRUE(inventory.components.isEmpty());
    EXPECT_EQ(inventory.sdkRefusal,
        "The Android SDK folder ~/Documents-like/sdk is left alone: it is not an SDK, it holds none of "
        "platform-tools, cmdline-tools, build-tools or licenses.");
}

TEST_F(AndroidSdkOwnershipTest, APackageHoldingTheUsersKeyStaysAndItsNeighbourGoesAlone)
{
    write("Android/Sdk/licenses/android-sdk-license", "24333f8a63b6825ea9c5514f83c2829b004d1fee\n");
    platform("Android/Sdk", "android-34");
    write("Android/Sdk/platforms/android-34/release-upload.jks", "keystore");
    platform("Android/Sdk", "android-33");
    const QMap<QString, QByteArray> before = digest();
    const AndroidCatalog::Environment environment = sdkAt("Android/Sdk");

    const AndroidInventory inventory = AndroidCatalog::inventory(home.path(), environment);

    ASSERT_EQ(inventory.components.size(), 2);
    EXPECT_EQ(inventory.sdkRefusal, "");
    const AndroidComponent& kept = inventory.components[1];
    const AndroidComponent& free = inventory.components[0];
    ASSERT_TRUE(kept.url.endsWith("android-34"));
    EXPECT_EQ(kept.othersFiles,
        QStringList { home.filePath("Android/Sdk/platforms/android-34/release-upload.jks") });
    EXPECT_FALSE(kept.isRemovable());
    EXPECT_TRUE(free.othersFiles.isEmpty());
    EXPECT_TRUE(free.isRemovable());

    EXPECT_THROW(AndroidCatalog::remove(kept, home.path(), environment), AndroidCatalogError);
    EXPECT_EQ(trashed(), QStringList());
    AndroidCatalog::remove(free, home.path(), environment);
    EXPECT_EQ(trashed(), QStringList { "Android/Sdk/platforms/android-33" });
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Android/Sdk/platforms/android-34/release-upload.jks")));

    EXPECT_EQ(test::putBackEverything(home.dataHome() + "/Trash"), QStringList());
    EXPECT_EQ(digest(), before);
}

} // namespace
