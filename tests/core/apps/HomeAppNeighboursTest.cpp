/*
 * Plants programs, launchers and a user's own files in a temporary home, removes every app a scan
 * finds there, and compares what reached the Trash with an exact list. Each row of the
 * parameterised test brings a function that builds its home, and the one test body runs them all;
 * a separate test does the same with a second disk mounted inside an app's folder. The order is
 * fixed: build, take the digest, remove, read the Trash, then put everything back and compare
 * digests.
 */
#include "HomeAppTrial.h"

#include "support/DiskInside.h"
#include "support/TestNames.h"

#include <functional>

using namespace vellumtide;

namespace {

// The two lists are checked differently: `trashed` must match the whole Trash, so one extra entry
// fails the row, while `kept` only asks that each path is still there. An empty `trashed` means
// that not even the launcher may go.
struct NeighbourCase {
    const char* name;
    std::function<void(const test::HomeAppTrial&)> build;
    QStringList kept; // the user's and other programs' files, relative to the home: none may leave
    // A folder moved whole is one entry: "opt/tool" says the folder went, "opt/tool/tool" that
    // only the program did. Sorting puts ".local/..." before "Applications/..." and "opt/...".
    QStringList trashed; // what goes, relative to the home, sorted
};

// The library beside the program is what tells a folder taken whole from a program taken alone.
void unpackedTool(const test::HomeAppTrial& trial)
{
    trial.program("opt/tool/tool");
    trial.file("opt/tool/lib/libtool.so.1", QByteArray(3000, 'l'));
}

// Gives the absolute path in double quotes, so that a space in it does not split the Exec line.
// Nothing is escaped: `relative` must hold no quote or backslash.
QString quoted(const test::HomeAppTrial& trial, const QString& relative)
{
    return '"' + trial.path(relative) + '"';
}

} // namespace

class HomeAppNeighboursTest : public ::testing::TestWithParam<NeighbourCase> { };

// Whatever a launcher says, removing every app found with everything the user may tick takes only the
// apps' own files, and the Trash gives the home back as it was.
TEST_P(HomeAppNeighboursTest, RemovingEveryAppTakesOnlyItsOwnAndTheTrashGivesTheHomeBack)
{
    test::HomeAppTrial trial;
    // Has to be a named local: the setting lasts only as long as this object, and the scans inside
    // removeEveryApp need it.
    const test::ProjectsFolderSetting projects(trial.path("Code"));
    GetParam().build(trial);
    const QMap<QString, QByteArray> before = trial.digest();

    // Scans afresh after each removal and skips apps already tried, so an app that refuses to go
    // cannot keep the loop running.
    trial.removeEveryApp(test::everyExactItem);

    // Read before the next call, which puts the Trash back.
    EXPECT_EQ(trial.trashed(), GetParam().trashed);
    trial.expectKeptAndHomeBack(GetParam().kept, before);
}

INSTANTIATE_TEST_SUITE_P(Launchers, HomeAppNeighboursTest,
    ::testing::Values(NeighbourCase { "a program started through env",
                          [](const test::HomeAppTrial& trial) {
                              unpackedTool(trial);
                              // The first word of Exec is env, not the tool, and nothing is
                              // expected to go.
                              trial.launcher("tool", "Tool",
                                  "env GDK_BACKEND=x11 " + quoted(trial, "opt/tool/tool") + " %U");
                          },
                          { "opt/tool/tool" }, {} },
        NeighbourCase { "a program started through sh -c",
            [](const test::HomeAppTrial& trial) {
                unpackedTool(trial);
                trial.launcher("tool", "Tool", "sh -c " + quoted(trial, "opt/tool/tool"));
            },
            { "opt/tool/tool" }, {} },
        NeighbourCase { "a relative program",
            [](const test::HomeAppTrial& trial) {
                unpackedTool(trial);
                trial.launcher("tool", "Tool", "opt/tool/tool");
            },
            { "opt/tool/tool" }, {} },
        NeighbourCase { "a quoted program with a space and a field code",
            [](const test::HomeAppTrial& trial) {
                trial.program("opt/My Tool/tool");
                trial.launcher("tool", "My Tool", quoted(trial, "opt/My Tool/tool") + " %U");
                // Same program name in a sibling folder that also ends in "Tool": it must survive
                // while "opt/My Tool" goes whole.
                trial.file("opt/Other Tool/tool", "another program's\n");
            },
            { "opt/Other Tool/tool" }, { ".local/share/applications/tool.desktop", "opt/My Tool" } },
        NeighbourCase { "a link in .local/bin to a project's build output",
            [](const test::HomeAppTrial& trial) {
                trial.repository("Code/viewer");
                // Written after the repository's commit, so git does not track it, as with real
                // build output.
                trial.program("Code/viewer/build/viewer");
                trial.link(".local/bin/viewer", trial.path("Code/viewer/build/viewer"));
                trial.launcher("viewer", "Viewer", quoted(trial, ".local/bin/viewer"));
            },
            { "Code/viewer/build/viewer", "Code/viewer/.git/HEAD", ".local/bin/viewer" }, {} },
        NeighbourCase { "an AppImage of Applications that is a link into a project",
            [](const test::HomeAppTrial& trial) {
                trial.repository("Code/viewer");
                trial.file("Code/viewer/dist/Viewer.AppImage", QByteArray(4000, 'a'));
                trial.link("Applications/Viewer.AppImage", trial.path("Code/viewer/dist/Viewer.AppImage"));
                trial.launcher("viewer", "Viewer", quoted(trial, "Applications/Viewer.AppImage"));
            },
            { "Code/viewer/dist/Viewer.AppImage", "Applications/Viewer.AppImage" }, {} },
        NeighbourCase { "an app folder holding a link to Documents",
            [](const test::HomeAppTrial& trial) {
                unpackedTool(trial);
                trial.file("Documents/thesis.tex", "\\documentclass{article}\n");
                // The link goes along inside "opt/tool" as a link; the Documents folder it points
                // to stays in place.
                trial.link("opt/tool/Documents", trial.path("Documents"));
                trial.launcher("tool", "Tool", quoted(trial, "opt/tool/tool"));
            },
            { "Documents/thesis.tex" }, { ".local/share/applications/tool.desktop", "opt/tool" } },
        NeighbourCase { "an app folder holding a repository far down",
            [](const test::HomeAppTrial& trial) {
                unpackedTool(trial);
                // Four levels below "opt/tool". The repository keeps the whole folder, library
                // included, so only the program and its launcher go.
                trial.repository("opt/tool/plugins/mine/src/work");
                trial.launcher("tool", "Tool", quoted(trial, "opt/tool/tool"));
            },
            { "opt/tool/plugins/mine/src/work/.git/HEAD", "opt/tool/lib/libtool.so.1" },
            { ".local/share/applications/tool.desktop", "opt/tool/tool" } },
        NeighbourCase { "a program unpacked in the user's scripts folder",
            [](const test::HomeAppTrial& trial) {
                trial.program("scripts/tool");
                trial.file("scripts/backup.sh", "#!/bin/sh\n");
                trial.launcher("tool", "Tool", quoted(trial, "scripts/tool"));
            },
            { "scripts/tool", "scripts/backup.sh" }, {} },
        NeighbourCase { "two launchers of one folder, one removed after the other",
            [](const test::HomeAppTrial& trial) {
                trial.program("opt/suite/bin/alpha");
                trial.program("opt/suite/bin/beta");
                trial.file("opt/suite/lib/libsuite.so.1", QByteArray(3000, 'l'));
                trial.launcher("alpha", "Alpha", quoted(trial, "opt/suite/bin/alpha"));
                // Once one of the two is removed, the next scan finds a single launcher for
                // "opt/suite". The shared library must stay even then, so the folder never appears
                // in `trashed`.
                trial.launcher("beta", "Beta", quoted(trial, "opt/suite/bin/beta"));
            },
            { "opt/suite/lib/libsuite.so.1" },
            { ".local/share/applications/alpha.desktop", ".local/share/applications/beta.desktop",
                "opt/suite/bin/alpha", "opt/suite/bin/beta" } },
        NeighbourCase { "an app data link to the user's Documents",
            [](const test::HomeAppTrial& trial) {
                trial.file("Applications/Tool.AppImage", QByteArray(4000, 'x'));
                trial.launcher("tool", "Tool", quoted(trial, "Applications/Tool.AppImage"));
                trial.file("Documents/thesis.tex", "\\documentclass{article}\n");
                // Bears the launcher's id, as the app's own settings folder would; neither the
                // link nor its target may go, though every exact item is ticked.
                trial.link(".config/tool", trial.path("Documents"));
            },
            { "Documents/thesis.tex", ".config/tool" },
            { ".local/share/applications/tool.desktop", "Applications/Tool.AppImage" } },
        NeighbourCase { "a program named after the projects folder it lies in",
            [](const test::HomeAppTrial& trial) {
                // The program shares its name with the projects folder set in the test body, and
                // stays along with the scratch file.
                trial.program("Code/bin/code");
                trial.launcher("code", "Code", quoted(trial, "Code/bin/code"));
                trial.file("Code/scratch/try.py", "print('mine')\n");
            },
            { "Code/scratch/try.py" }, {} },
        NeighbourCase { "a program named after the music folder that user-dirs.dirs names",
            [](const test::HomeAppTrial& trial) {
                // Makes "Tunes" the music folder, a name that only this file ties to music.
                trial.file(".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
                trial.program("Tunes/bin/tunes");
                trial.launcher("tunes", "Tunes", quoted(trial, "Tunes/bin/tunes"));
                trial.file("Tunes/album/01.flac", QByteArray(3000, 'm'));
            },
            { "Tunes/album/01.flac" }, {} }),
    [](const auto& info) { return test::caseName(info.param.name); });

// What lies on another disk mounted inside an app's folder was never looked through: the folder stays.
TEST(HomeAppMountTest, AnotherDiskMountedInAnAppFolderKeepsTheFolder)
{
    test::HomeAppTrial trial;
    const test::ProjectsFolderSetting projects(trial.path("Code"));
    unpackedTool(trial);
    trial.launcher("tool", "Tool", quoted(trial, "opt/tool/tool"));
    // Declared after `trial`, so it is destroyed first, while the home still exists.
    const test::DiskInside disk(trial.path("opt/tool/lib/data"));
    // Without the mount, the file written next would land on the home's own disk and the test
    // would prove nothing about mounts.
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    trial.file("opt/tool/lib/data/libdata.so.1", QByteArray(3000, 'd'));
    const QMap<QString, QByteArray> before = trial.digest();

    trial.removeEveryApp(test::everyExactItem);

    // The same launcher without a mount, in the row with the link to Documents, sends "opt/tool"
    // whole; here the disk two levels down leaves only the program to go.
    EXPECT_EQ(trial.trashed(), QStringList({ ".local/share/applications/tool.desktop", "opt/tool/tool" }));
    trial.expectKeptAndHomeBack({ "opt/tool/lib/data/libdata.so.1", "opt/tool/lib/libtool.so.1" }, before);
}
