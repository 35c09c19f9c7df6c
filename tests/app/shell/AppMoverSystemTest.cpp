/*
 * Checks the mover's system side against real files and real processes: finding the disk image
 * behind a volume, copying a bundle and unmounting. A small shell script takes the place of
 * hdiutil, and MOSSGATE_TOOLS_DIR points the lookup at it. That variable belongs to the whole
 * process, so the fixture unsets it after each test.
 */
#include "platform/SystemFileOperations.h"
#include "platform/SystemProcessLauncher.h"
#include "shell/AppMover.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// Creates missing parent folders first. A failed assertion here leaves only this helper, so the
// calling test carries on.
void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

class AppMoverSystemTest : public ::testing::Test {
protected:
    void TearDown() override { qunsetenv("MOSSGATE_TOOLS_DIR"); }

    // A stand-in disk-image tool that prints the recorded listing when asked for it.
    void installFakeHdiutil(int exitCode)
    {
        const QString tool = dir.filePath("tools/hdiutil");
        // Other arguments end the script with status 2 before it prints, so a listing proves that
        // the tool was called with "info -plist".
        writeFile(tool,
            "#!/bin/sh\n[ \"$1 $2\" = \"info -plist\" ] || exit 2\ncat '" MOSSGATE_TEST_DATA_DIR
            "/apps/hdiutil-info.plist'\nexit "
                + QByteArray::number(exitCode) + "\n");
        // A newly written file is not executable, so the script could not be started without this.
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("MOSSGATE_TOOLS_DIR", dir.filePath("tools").toUtf8());
    }

    QTemporaryDir dir;
};

TEST_F(AppMoverSystemTest, DiskImageComesFromTheToolsListingWhateverItsExitStatus)
{
    // The script prints the full listing and then exits with 1, so the result has to come from the
    // output despite the failure status.
    installFakeHdiutil(1);
    SystemProcessLauncher processes;

    EXPECT_EQ(AppMover::diskImagePath("/Volumes/Mossgate Dadov/", processes),
        std::optional<QString>("/Users/dev/Downloads/Mossgate Dadov 1.4.dmg"));
    EXPECT_EQ(AppMover::diskImagePath("/Volumes/Data", processes), std::nullopt);
}

TEST_F(AppMoverSystemTest, DiskImageToolThatCannotRunGivesNoImage)
{
    qputenv("MOSSGATE_TOOLS_DIR", dir.filePath("empty").toUtf8());
    SystemProcessLauncher processes;
    // Where the real tool is installed the lookup could still find it, and the case of a tool that
    // cannot start would not arise.
    if (QFileInfo::exists("/usr/bin/hdiutil")) GTEST_SKIP() << "the real disk-image tool is installed";

    EXPECT_EQ(AppMover::diskImagePath("/Volumes/Mossgate Dadov", processes), std::nullopt);
}

TEST_F(AppMoverSystemTest, CopyKeepsTheBundleTreeAndItsLinks)
{
    const QString bundle = dir.filePath("Downloads/Tool.app");
    writeFile(bundle + "/Contents/Info.plist", "info");
    writeFile(bundle + "/Contents/Frameworks/Kit.framework/Versions/A/Kit", "binary");
    // The link is relative, as links inside a framework are, so it should still point inside the
    // bundle after the copy.
    ASSERT_TRUE(QFile::link("Versions/A/Kit", bundle + "/Contents/Frameworks/Kit.framework/Kit"));
    const QString destination = dir.filePath("Applications/Tool.app");
    QDir().mkpath(dir.filePath("Applications"));

    SystemFileOperations files;
    EXPECT_EQ(files.copyItem(bundle, destination), std::nullopt);

    EXPECT_TRUE(QFileInfo(destination + "/Contents/Info.plist").isFile());
    // symLinkTarget() gives an absolute path. A target below the destination shows that the copied
    // link does not lead back to the source bundle, and isSymLink() below rules out a plain copy
    // of the file.
    EXPECT_EQ(QFileInfo(destination + "/Contents/Frameworks/Kit.framework/Kit").symLinkTarget(),
        destination + "/Contents/Frameworks/Kit.framework/Versions/A/Kit");
    EXPECT_TRUE(QFileInfo(destination + "/Contents/Frameworks/Kit.framework/Kit").isSymLink());
}

TEST_F(AppMoverSystemTest, CopyOntoSomethingExistingFails)
{
    writeFile(dir.filePath("a/file"), "x");
    // A link to nothing still occupies its name. QFile::exists() follows links and would report it
    // as absent, so exists() must look at the link itself for the copy to be refused.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    SystemFileOperations files;

    EXPECT_TRUE(files.exists(dir.filePath("dangling")));
    EXPECT_FALSE(files.exists(dir.filePath("nowhere")));
    EXPECT_NE(files.copyItem(dir.filePath("a"), dir.filePath("dangling")), std::nullopt);
    EXPECT_NE(files.copyItem(dir.filePath("missing"), dir.filePath("b")), std::nullopt);
}

TEST_F(AppMoverSystemTest, UnmountDetachesTheVolumeAndThenCallsBack)
{
    const QString record = dir.filePath("record");
    const QString tool = dir.filePath("tools/hdiutil");
    // Writes each argument on its own line and then fails, which shows both what was passed and
    // that the callback does not depend on success.
    writeFile(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\nexit 1\n");
    QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("MOSSGATE_TOOLS_DIR", dir.filePath("tools").toUtf8());
    bool done = false;

    // The temporary object is destroyed at the end of this statement, while the callback may come
    // later, so the pending work must not rely on it.
    SystemFileOperations().unmountVolume("/Volumes/Mossgate Dadov/", [&] { done = true; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The path went in with a trailing slash and reaches the tool without it.
    EXPECT_EQ(file.readAll(), "detach\n/Volumes/Mossgate Dadov\n");
}

TEST_F(AppMoverSystemTest, UnmountCallsBackWhenTheToolCannotStart)
{
    if (QFileInfo::exists("/usr/bin/hdiutil")) GTEST_SKIP() << "the real disk-image tool is installed";
    qputenv("MOSSGATE_TOOLS_DIR", dir.filePath("empty").toUtf8());
    bool done = false;

    // The callback must come even though no process ever ran, or a caller waiting for the unmount
    // would never continue.
    SystemFileOperations().unmountVolume("/Volumes/Mossgate Dadov", [&] { done = true; });

    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
}
