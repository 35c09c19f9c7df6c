#pragma once

#include "android/AndroidCatalog.h"

#include "support/HoldingProcess.h"
#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace vellumtide::test {

// A home with an Android SDK and AVD home as Android Studio leaves them, damaged the ways real ones
// are: a system image with and without source.properties (package.xml in its place), a platform with a
// codename, a hidden build-tools folder, a linked platform-tools folder; AVDs with real registration and
// config files, an orphan data folder, two registrations of one folder and one whose path leads outside.
class AndroidHome {
public:
    AndroidHome()
    {
        sdk = home.filePath(QStringLiteral("Library/Android/sdk"));
        avdHome = home.filePath(QStringLiteral(".android/avd"));
        writeSdk(QStringLiteral("system-images/android-34/google_apis/arm64-v8a/system.img"), 40'000);
        writeSdk(QStringLiteral("system-images/android-34/google_apis/arm64-v8a/source.properties"),
            "Pkg.Desc = Google APIs ARM 64 v8a System Image\r\nPkg.Revision=14\r\n");
        writeSdk(QStringLiteral("system-images/android-33/default/x86_64/system.img"), 30'000);
        writeSdk(
            QStringLiteral("system-images/android-33/default/x86_64/package.xml"), "<sdk:repository/>\n");
        writeSdk(QStringLiteral("platforms/android-34/android.jar"), 20'000);
        writeSdk(
            QStringLiteral("platforms/android-34/source.properties"), "Pkg.Desc=Android SDK Platform 34\n");
        writeSdk(QStringLiteral("platforms/android-UpsideDownCake/android.jar"), 100);
        writeSdk(QStringLiteral("build-tools/34.0.0/aapt2"), 10'000);
        QFile::setPermissions(sdkPath(QStringLiteral("build-tools/34.0.0/aapt2")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeSdk(QStringLiteral("build-tools/34.0.0/package.xml"), "<sdk:repository/>\n");
        writeSdk(QStringLiteral("build-tools/.temp/partial"), 100);
        writeSdk(QStringLiteral("emulator/source.properties"), "# the emulator\nPkg.Revision=35.1.4\n");
        home.writeFile(QStringLiteral("elsewhere/platform-tools/adb"), QByteArray(5'000, 'a'));
        QFile::setPermissions(home.filePath(QStringLiteral("elsewhere/platform-tools/adb")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        home.makeSymlink(QStringLiteral("Library/Android/sdk/platform-tools"),
            home.filePath(QStringLiteral("elsewhere/platform-tools")));

        registerAVD(QStringLiteral("Pixel_8"), "path=" + avdPath("Pixel_8.avd") + "\ntarget=android-34\n",
            "hw.device.name=pixel_8\r\nimage.sysdir.1=system-images/android-34/google_apis/arm64-v8a/\r\n"
            "target=google_apis\n");
        registerAVD(QStringLiteral("Tablet"), "path.rel=avd/Tablet.avd\n", "hw.device.name=tablet\n");
        home.writeFile(QStringLiteral(".android/avd/Old.avd/userdata-qemu.img"), QByteArray(3'000, 'o'));
        home.writeFile(QStringLiteral(".android/avd/Shared_A.ini"), "path=" + avdPath("Shared.avd") + "\n");
        home.writeFile(QStringLiteral(".android/avd/Shared_B.ini"), "path=" + avdPath("Shared.avd") + "\n");
        home.writeFile(QStringLiteral(".android/avd/Shared.avd/userdata-qemu.img"), QByteArray(1'000, 'h'));
        home.writeFile(QStringLiteral(".android/avd/Outside.ini"),
            "path=" + home.filePath(QStringLiteral("elsewhere/Outside.avd")).toUtf8() + "\n");
        home.writeFile(QStringLiteral("elsewhere/Outside.avd/userdata-qemu.img"), QByteArray(2'000, 'x'));
    }

    QString sdkPath(const QString& relative) const { return sdk + u'/' + relative; }
    QString avdFile(const QString& relative) const { return avdHome + u'/' + relative; }
    QByteArray avdPath(const char* relative) const { return avdFile(QLatin1String(relative)).toUtf8(); }
    QString trashFiles() const { return home.dataHome() + QStringLiteral("/Trash/files"); }

    // The names in the home Trash.
    QStringList trashed() const
    {
        return QDir(trashFiles()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    AndroidCatalog::Environment environment() const { return {}; }

    // Every entry below `folder` (hidden ones too, links not followed), with a file's size and date, to
    // tell that nothing changed. A folder's own date changes with its entries, so it is left out.
    static QStringList state(const QString& folder)
    {
        QStringList lines;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (info.isSymLink())
                lines << info.filePath() + QStringLiteral(" -> ") + info.symLinkTarget();
            else if (info.isDir())
                lines << info.filePath() + u'/';
            else
                lines << QStringLiteral("%1 %2 %3")
                             .arg(info.filePath())
                             .arg(info.size())
                             .arg(info.lastModified().toMSecsSinceEpoch());
        }
        lines.sort();
        return lines;
    }

    TempHome home;
    QString sdk;
    QString avdHome;

private:
    void writeSdk(const QString& relative, int bytes) const
    {
        home.writeFile(QStringLiteral("Library/Android/sdk/") + relative, QByteArray(bytes, 's'));
    }
    void writeSdk(const QString& relative, const QByteArray& contents) const
    {
        home.writeFile(QStringLiteral("Library/Android/sdk/") + relative, contents);
    }
    void registerAVD(const QString& name, const QByteArray& ini, const QByteArray& config) const
    {
        home.writeFile(QStringLiteral(".android/avd/") + name + QStringLiteral(".ini"), ini);
        home.writeFile(QStringLiteral(".android/avd/") + name + QStringLiteral(".avd/config.ini"), config);
        home.writeFile(QStringLiteral(".android/avd/") + name + QStringLiteral(".avd/userdata-qemu.img"),
            QByteArray(8'000, 'u'));
    }
};

// A copy of /bin/sleep named like the emulator's qemu, holding a file open (as its standard input)
// while it lives: what the running check sees of a running emulator.
class RunningProcess : public HoldingProcess {
public:
    explicit RunningProcess(
        const QString& heldFile, const QString& name = QStringLiteral("qemu-system-x86_64"))
        : HoldingProcess(name, {}, heldFile)
    {
        EXPECT_TRUE(isRunning());
    }
};

} // namespace vellumtide::test
