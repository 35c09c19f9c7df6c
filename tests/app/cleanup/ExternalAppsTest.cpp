/*
 * Checks which applications are found for opening a project folder and how a folder is then handed
 * to one. The lookup tests write bundles and desktop entries into temporary folders and pass these
 * as search roots, except for the lookup kept for the whole process, which is steered through
 * environment variables. The opener tests either record the calls or start a small script that
 * writes down its working folder and arguments, which readRecord waits for.
 */
#include "cleanup/ExternalApps.h"
#include "platform/ApplicationLookup.h"
#include "platform/SystemWorkspaceOpener.h"
#include "platform/WorkspaceOpener.h"
#include "support/ApplicationFixtures.h"
#include "support/RecordingOpener.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace mossgate;
using mossgate::test::RecordingOpener;
using vellumtide::ApplicationLookup::SearchRoots;

namespace {

QStringList names(const QList<ExternalApps::Target>& targets)
{
    QStringList result;
    for (const auto& target : targets)
        result.append(target.name);
    return result;
}

// A program that writes its working folder and then each argument in brackets to `record`.
void writeRecordingProgram(const QString& path, const QString& record)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray target = record.toUtf8();
    // The script writes to `record`.tmp and renames it as its last step, because readRecord waits
    // only for the name to exist and could otherwise read half a record. The path stands in single
    // quotes, so it must hold none itself.
    file.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > '" + target + ".tmp'\nmv '"
        + target + ".tmp' '" + target + "'\n");
    // Closing flushes the script to disk, and Linux refuses to run a file that is still open for
    // writing.
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// The record of a detached program, once it has written it.
QByteArray readRecord(const QString& record)
{
    // A program that never writes its record ends in an empty result after the wait's time limit,
    // so the caller's comparison fails instead of hanging.
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(record); })) return {};
    QFile file(record);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ExternalAppsTest : public ::testing::Test {
protected:
    // The home's own settings make Dolphin the application for folders, whatever the machine's are.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        home.writeFile(
            ".config/mimeapps.list", "[Default Applications]\ninode/directory=org.kde.dolphin.desktop;\n");
        testsupport::writeDesktopEntry(home.dataHome() + "/applications", "org.kde.dolphin.desktop",
            "[Desktop Entry]\nType=Application\nName=Dolphin\nExec=dolphin %u\n");
    }

    vellumtide::test::TempHome home;
    // Stays declared above the paths and roots below, whose initializers read it in declaration
    // order.
    QTemporaryDir dir;
    QString applications = dir.filePath("Applications");
    QString entries = dir.filePath("share/applications");
    QString record = dir.filePath("record");
    SearchRoots roots { { applications, dir.filePath("CoreServices") }, { entries } };
};

TEST_F(ExternalAppsTest, WithoutEditorsOnlyTheFileManagerIsAvailableUnderItsOwnName)
{
    const QString finder
        = testsupport::writeBundle(dir.filePath("CoreServices"), "Finder.app", "com.apple.finder");

    const QList<ExternalApps::Target> targets = ExternalApps::installedTargets(roots);

    ASSERT_EQ(targets.size(), 1);
    // The location is the Finder bundle found in the roots, while the name is that of the home's
    // default application for folders.
    EXPECT_EQ(targets[0], (ExternalApps::Target { "com.apple.finder", "Dolphin", "folder", finder }));
}

TEST_F(ExternalAppsTest, AllFiveKeepTableOrderWhereverFound)
{
    testsupport::writeDesktopEntry(
        entries, "org.gnome.Terminal.desktop", testsupport::applicationEntry("gnome-terminal"));
    testsupport::writeBundle(
        applications, "GitHub Desktop.app", "com.github.GitHubClient", testsupport::PlistFormat::binary);
    testsupport::writeDesktopEntry(entries, "cursor.desktop", testsupport::applicationEntry("cursor %F"));
    const QString code
        = testsupport::writeBundle(applications, "Visual Studio Code.app", "com.microsoft.VSCode");
    testsupport::writeDesktopEntry(
        entries, "org.kde.dolphin.desktop", testsupport::applicationEntry("dolphin %u"));

    const QList<ExternalApps::Target> targets = ExternalApps::installedTargets(roots);

    EXPECT_EQ(names(targets), QStringList({ "Dolphin", "VS Code", "Cursor", "GitHub Desktop", "iTerm" }));
    EXPECT_EQ(targets[1],
        (ExternalApps::Target {
            "com.microsoft.VSCode", "VS Code", "chevron.left.forwardslash.chevron.right", code }));
    // The slot named iTerm is filled by GNOME Terminal here: the name stays, the location is the
    // desktop entry's.
    EXPECT_EQ(targets[4].appURL, entries + "/org.gnome.Terminal.desktop");
    EXPECT_EQ(QSet<ExternalApps::Target>(targets.begin(), targets.end()).size(), 5);
}

TEST_F(ExternalAppsTest, FinderRevealsAndOthersOpenTheFolder)
{
    RecordingOpener opener;
    ExternalApps::open({ "com.apple.finder", "Finder", "folder", "/System/Finder.app" }, "/work/p", opener);
    ExternalApps::open(
        { "com.microsoft.VSCode", "VS Code", "x", "/Applications/Code.app" }, "/work/p", opener);

    EXPECT_EQ(opener.calls, QStringList({ "reveal /work/p", "open /work/p with /Applications/Code.app" }));
}

TEST_F(ExternalAppsTest, AvailableIsLookedUpOnceForTheProcess)
{
    const QString code
        = testsupport::writeDesktopEntry(entries, "code.desktop", testsupport::applicationEntry("code"));
    qputenv("XDG_DATA_HOME", dir.filePath("share").toUtf8());
    qputenv("XDG_DATA_DIRS", dir.filePath("none").toUtf8());

    const QList<ExternalApps::Target>& first = ExternalApps::available();
    if (!names(first).contains("VS Code")) {
        // Both variables are cleared before the skip, which leaves the test at once; otherwise
        // later tests in this process would search the fixture's deleted folders.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_DATA_DIRS");
        GTEST_SKIP() << "looked up earlier in this process, before the fixture existed";
    }
    // With the entry gone a fresh lookup could not find VS Code, so its presence below shows that
    // the first result was kept.
    QFile::remove(code);
    const QList<ExternalApps::Target>& second = ExternalApps::available();
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");

    EXPECT_EQ(&first, &second);
    EXPECT_TRUE(names(second).contains("VS Code"));
}

TEST_F(ExternalAppsTest, SystemOpenerStartsTheDesktopEntryInTheFolderWithoutAShell)
{
    const QString editor = dir.filePath("bin/editor");
    writeRecordingProgram(editor, record);
    const QString entry = testsupport::writeDesktopEntry(
        entries, "code.desktop", testsupport::applicationEntry(editor + " --new %F"));
    // A shell would split this name at the space and the semicolon and run the touch command;
    // passed on as one argument it arrives unchanged, as the second bracketed line of the record.
    const QString folder = dir.filePath("my project; $(touch pwned)");
    QDir().mkpath(folder);

    SystemWorkspaceOpener().open(folder, entry);

    EXPECT_EQ(readRecord(record), (folder + "\n[--new]\n[" + folder + "]\n").toUtf8());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pwned")));
}

#ifndef Q_OS_MACOS
TEST_F(ExternalAppsTest, SystemOpenerRevealsByOpeningTheParentFolder)
{
    writeRecordingProgram(dir.filePath("tools/xdg-open"), record);
    qputenv("MOSSGATE_TOOLS_DIR", dir.filePath("tools").toUtf8());

    // The trailing slash must not count as a level: the parent is work, not work/project.
    SystemWorkspaceOpener().reveal(dir.filePath("work/project/"));
    qunsetenv("MOSSGATE_TOOLS_DIR");

    const QByteArray lines = readRecord(record);
    // Only the end is compared, since the first line is the working folder the program was started
    // in, which depends on where the tests run.
    EXPECT_TRUE(lines.endsWith(("\n[" + dir.filePath("work") + "]\n").toUtf8())) << lines.toStdString();
}
#endif
