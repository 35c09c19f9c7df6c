/*
 * Builds small home folders, scans them for installed apps, removes some of those apps and puts
 * them back from the Trash. Each row supplies a function that lays out the home, the apps the scan
 * must list, the names to remove and the exact paths the Trash must then hold. The test removes
 * the named apps one after another with a fresh scan before each, then restores everything and
 * compares the home with a digest taken at the start. It does this twice, with the Trash emptied
 * in opposite orders, so the second pass relies on the first having restored the home fully.
 */
#include "apps/AppInventory.h"
#include "apps/AppRemover.h"

#include "FakeFlatpak.h"
#include "support/AllocatedBytes.h"
#include "support/PatientBounds.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"
#include "support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace vellumtide;

namespace {

// A home with launchers, programs and files, built relative to the home folder.
struct HomeBuilder {
    // A reference only, so the builder must not outlive the home it writes into.
    const test::TempHome& home;

    // The content is just a run of x, so the size is what tells files apart. The assertion leaves
    // this helper alone: after a failed write the row's build function carries on.
    void file(const QString& relative, qint64 bytes = 1000) const
    {
        ASSERT_FALSE(home.writeFile(relative, QByteArray(bytes, 'x')).isEmpty()) << relative.toStdString();
    }
    // setPermissions replaces the whole mode, so the file ends up readable, writable and
    // executable for the owner and closed to others.
    void program(const QString& relative) const
    {
        file(relative);
        QFile::setPermissions(
            home.filePath(relative), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Exec gets the absolute path in double quotes, which keeps a path with spaces in one
    // argument. `extra` is appended after the Exec line and so has to consist of whole lines, each
    // with its own newline. The id becomes the file name that the expected rows show.
    void launcher(
        const QString& id, const QString& name, const QString& program, const QString& extra = {}) const
    {
        home.writeFile(".local/share/applications/" + id + ".desktop",
            ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + home.filePath(program)
                + "\" %U\n" + extra)
                .toUtf8());
    }
    // The target is given relative to the home but stored as an absolute path.
    void link(const QString& name, const QString& target) const
    {
        home.makeSymlink(".local/bin/" + name, home.filePath(target));
    }
};

// Two rows share this layout and differ in the removal order alone, so the second IDE is removed
// once as PyCharm and once as IntelliJ IDEA.
void twoJetBrainsIdes(const HomeBuilder& home)
{
    for (const char* ide : { "idea", "pycharm" }) {
        // Both places marked %1 take the same name, giving opt/jetbrains/idea/bin/idea for the
        // first IDE.
        home.file(QString("opt/jetbrains/%1/bin/%1").arg(ide));
        home.file(QString("opt/jetbrains/%1/lib/app.jar").arg(ide), 40'000);
    }
    home.launcher("jetbrains-idea", "IntelliJ IDEA", "opt/jetbrains/idea/bin/idea");
    home.launcher("jetbrains-pycharm", "PyCharm", "opt/jetbrains/pycharm/bin/pycharm");
}

// The vendor folder opt/jetbrains is absent on purpose: even when the last IDE goes, it must stay.
// The same list serves both removal orders because the Trash paths are sorted before they are
// compared.
const QStringList bothJetBrainsIdesTrashed { ".local/share/applications/jetbrains-idea.desktop",
    ".local/share/applications/jetbrains-pycharm.desktop", "opt/jetbrains/idea", "opt/jetbrains/pycharm" };

// An empty `apps` says that the scan must offer nothing. An empty `removed` ends the test after
// the listing, and `trashed` is then not looked at.
struct HomeAppFolderCase {
    const char* name;
    std::function<void(const HomeBuilder&)> build;
    // Each app as "name | url | shared folder | version | launchers", paths relative to the home.
    QStringList apps;
    QStringList removed; // the apps' names, in the order they are removed, each after a fresh scan
    // Must be written in QString's sort order, which goes by character code: ".local/..." comes
    // before "Applications/...", and that before "opt/...".
    QStringList trashed; // the paths the Trash must hold, relative to the home
};

// googletest finds this by the argument's namespace and prints the row's name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const HomeAppFolderCase& row, std::ostream* out)
{
    *out << row.name;
}

} // namespace

class HomeAppFoldersTest : public ::testing::TestWithParam<HomeAppFolderCase> {
protected:
    test::TempHome home;
    test::FakeTools tools;
    // Adds itself to `tools` while it is constructed, so it has to be declared after it. No row
    // installs a Flatpak application.
    test::FakeFlatpak flatpak { tools };

    QString relative(const QString& path) const { return QDir(home.path()).relativeFilePath(path); }
    QList<InstalledApp> scan() const
    {
        // The lookups answer nothing, nothing and false, so the expected rows don't depend on the
        // packages of the machine running the test.
        AppInventory::Platform platform { [](const QString&) { return std::optional<QString>(); },
            [](const QString&) { return std::optional<QDateTime>(); }, [](const QString&) { return false; } };
        // No row creates this folder or the applications folder passed below.
        platform.systemFlatpaks = home.filePath("no-flatpaks");
        QList<InstalledApp> apps
            = AppInventory::scan(home.path(), {}, { home.filePath("no-applications") }, platform).apps;
        // Apps of equal name keep the order the scan gave them, which is how the two Foo AppImages
        // come out as 1.2 and then 1.3.
        std::stable_sort(
            apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return apps;
    }
    // Turns an app into the one-line form of the rows, with "-" for a missing shared folder or
    // version. An app without launchers ends in an empty field, as in "Foo |
    // Applications/Foo-1.2.AppImage | - | 1.2 | ".
    QString described(const InstalledApp& app) const
    {
        QStringList launchers;
        // Desktop entries come first, then command links, then scripts, by file name alone: bin/ff
        // appears as "ff" after the Firefox desktop files.
        for (const QString& path : app.desktopEntries + app.commandLinks + app.launchScripts)
            launchers.append(QFileInfo(path).fileName());
        return QStringList { app.name, relative(app.url),
            app.sharedFolder ? relative(*app.sharedFolder) : "-", app.version.value_or("-"),
            launchers.join(", ") }
            .join(" | ");
    }
    // The Trash and the support folder are left out, so the comparison covers the rest of the home
    // and not what removing an app writes there.
    QMap<QString, QByteArray> homeDigest() const
    {
        return test::treeDigest(home.path(), { ".local/share/Trash", home.supportFolder() });
    }
};

TEST_P(HomeAppFoldersTest, EachAppIsListedAndRemovedAsItsOwnFolderAndComesBackFromTheTrash)
{
    GetParam().build(HomeBuilder { home });
    // Taken before the first scan, so a scan that altered a file would show up in the comparison
    // after the put-back as well.
    const QMap<QString, QByteArray> before = homeDigest();

    const QList<InstalledApp> apps = scan();

    QStringList found;
    for (const InstalledApp& app : apps)
        found.append(described(app));
    EXPECT_EQ(found, GetParam().apps);
    // The size has to cover exactly what `url` names. For an app listed by its program, such as
    // Beta, the rest of the shared folder must not be counted.
    for (const InstalledApp& app : apps)
        EXPECT_EQ(app.sizeBytes, test::allocatedBytes(app.url)) << app.name.toStdString();
    if (GetParam().removed.isEmpty()) return;

    // What goes with an app must not depend on what went before it, nor on the order things come back in.
    for (const bool putBackReversed : { false, true }) {
        // The same assertions run twice, so a failure needs to say which pass it came from.
        SCOPED_TRACE(putBackReversed ? "put back in reverse" : "put back in order");
        for (const QString& name : GetParam().removed) {
            // Earlier removals may change what the scan finds, so the app handed to the remover
            // always describes the home as it is now.
            const QList<InstalledApp> now = scan();
            // Takes the first app of that name, so a row should remove names that occur once in
            // its list. The row with two Foo apps removes Obsidian.
            const auto app = std::find_if(
                now.begin(), now.end(), [&name](const InstalledApp& app) { return app.name == name; });
            ASSERT_NE(app, now.end()) << name.toStdString();

            const AppRemovalOutcome outcome = AppRemover::remove(
                *app, {}, home.path(), false, {}, AppRemover::defaultRoots(), {}, test::patientTrashSteps());

            EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join('\n').toStdString();
        }
        QStringList inTrash;
        for (const test::TrashEntry& entry : test::readTrash(home.dataHome() + "/Trash")) {
            EXPECT_TRUE(entry.valid) << entry.name.toStdString();
            inTrash.append(relative(QFile::decodeName(entry.originalPath)));
        }
        // The order in which the Trash is read has no meaning here, so the paths are sorted to
        // match the rows.
        inTrash.sort();
        // Equality checks both directions: an app's file left behind and a user's file taken along
        // each fail. A path still in the Trash from the first pass would show up here in the
        // second.
        EXPECT_EQ(inTrash, GetParam().trashed);
        // exists() follows links, so a link whose program is gone looks absent. If
        // .local/bin/firefox were left behind after its folder went, only isSymLink() would
        // notice.
        for (const QString& path : GetParam().trashed)
            EXPECT_FALSE(
                QFileInfo(home.filePath(path)).exists() || QFileInfo(home.filePath(path)).isSymLink())
                << path.toStdString();

        // Nothing may be reported here, and the digest below then confirms that contents came back
        // and not just names.
        EXPECT_EQ(test::putBackEverything(home.dataHome() + "/Trash", {}, putBackReversed), QStringList());
        EXPECT_EQ(homeDigest(), before);
    }
}

// Rows come in contrasting pairs in places: similar layouts where one detail decides whether a
// whole folder goes, just the program, or nothing. The row's name also becomes the test's name
// through caseName.
INSTANTIATE_TEST_SUITE_P(Installs, HomeAppFoldersTest,
    ::testing::Values(
        HomeAppFolderCase { "two AppImages in one folder",
            [](const HomeBuilder& home) {
                // Neither app may claim the folder they share. Once Inkscape is gone Krita is
                // alone in it, yet still only its file goes and the AppImages folder stays.
                home.file("Applications/AppImages/Krita.AppImage", 50'000);
                home.file("Applications/AppImages/Inkscape.AppImage", 30'000);
                home.launcher("krita", "Krita", "Applications/AppImages/Krita.AppImage");
                home.launcher("inkscape", "Inkscape", "Applications/AppImages/Inkscape.AppImage");
            },
            { "Inkscape | Applications/AppImages/Inkscape.AppImage | - | - | inkscape.desktop",
                "Krita | Applications/AppImages/Krita.AppImage | - | - | krita.desktop" },
            { "Inkscape", "Krita" },
            { ".local/share/applications/inkscape.desktop", ".local/share/applications/krita.desktop",
                "Applications/AppImages/Inkscape.AppImage", "Applications/AppImages/Krita.AppImage" } },
        HomeAppFolderCase { "two JetBrains IDEs under one vendor folder", twoJetBrainsIdes,
            { "IntelliJ IDEA | opt/jetbrains/idea | - | - | jetbrains-idea.desktop",
                "PyCharm | opt/jetbrains/pycharm | - | - | jetbrains-pycharm.desktop" },
            { "IntelliJ IDEA", "PyCharm" }, bothJetBrainsIdesTrashed },
        HomeAppFolderCase { "two JetBrains IDEs removed the other way round", twoJetBrainsIdes,
            { "IntelliJ IDEA | opt/jetbrains/idea | - | - | jetbrains-idea.desktop",
                "PyCharm | opt/jetbrains/pycharm | - | - | jetbrains-pycharm.desktop" },
            { "PyCharm", "IntelliJ IDEA" }, bothJetBrainsIdesTrashed },
        HomeAppFolderCase { "two programs of one suite",
            [](const HomeBuilder& home) {
                // Alpha's folder holds nothing but its program, so it is listed and removed whole,
                // but not the suite folder above it, which Beta also uses.
                home.file("opt/suite/alpha/alpha");
                home.file("opt/suite/beta/beta");
                home.file("opt/suite/beta/data/state.db", 20'000);
                home.launcher("alpha", "Alpha", "opt/suite/alpha/alpha");
                home.launcher("beta", "Beta", "opt/suite/beta/beta");
                // Shows up as the trailing "beta" among Beta's launchers, after the desktop entry.
                home.link("beta", "opt/suite/beta/beta");
            },
            // Beta's state database may be the user's: only its program goes.
            { "Alpha | opt/suite/alpha | - | - | alpha.desktop",
                "Beta | opt/suite/beta/beta | opt/suite/beta | - | beta.desktop, beta" },
            { "Alpha" }, { ".local/share/applications/alpha.desktop", "opt/suite/alpha" } },
        HomeAppFolderCase { "a shared bin folder",
            [](const HomeBuilder& home) {
                // Two unrelated programs sit side by side in a folder with a general name, so
                // Notes is listed by its program and opt/bin is reported as shared.
                home.file("opt/bin/notes");
                home.file("opt/bin/backup-my-photos");
                // Leads to the other program, so it is neither listed under Notes nor removed with
                // it.
                home.link("backup", "opt/bin/backup-my-photos");
                home.launcher("notes", "Notes", "opt/bin/notes");
                // Starts the same program as the visible launcher, so both belong to one app,
                // which takes its name from the visible one. Its file name sorts first because '-'
                // comes before '.'.
                home.launcher("notes-url-handler", "Notes URL", "opt/bin/notes", "NoDisplay=true\n");
            },
            { "Notes | opt/bin/notes | opt/bin | - | notes-url-handler.desktop, notes.desktop" }, { "Notes" },
            { ".local/share/applications/notes-url-handler.desktop",
                ".local/share/applications/notes.desktop", "opt/bin/notes" } },
        HomeAppFolderCase { "programs of projects and of the home's own files",
            [](const HomeBuilder& home) {
                // Each launcher in this row starts something inside a project or the user's own
                // files, and the scan must offer none of them.
                home.file("Code/myproject/package.json");
                home.file("Code/myproject/run.sh");
                home.launcher("myproject", "My Project", "Code/myproject/run.sh");
                // The repository sits two folders above the one holding the program, at opt/neovim
                // against opt/neovim/build/bin, so checking just the program's own folder would
                // miss it.
                home.file("opt/neovim/.git/HEAD");
                home.file("opt/neovim/build/bin/nvim");
                home.launcher("nvim", "Neovim", "opt/neovim/build/bin/nvim");
                home.file("Documents/tools/report");
                home.launcher("report", "Report", "Documents/tools/report");
                // An install folder that is a link into the user's documents.
                home.file("Documents/stuff/run");
                // The launcher's path reads opt/linked/run, which looks like an install, but it
                // resolves to Documents/stuff/run.
                home.home.makeSymlink("opt/linked", home.home.filePath("Documents/stuff"));
                home.launcher("linked", "Linked", "opt/linked/run");
                // The script itself is in no project; the project is in a folder beside it, and
                // scripts/ must still not be offered.
                home.file("scripts/backup.sh");
                home.file("scripts/website/package.json");
                home.launcher("backup", "Backup", "scripts/backup.sh");
            },
            {}, {}, {} },
        HomeAppFolderCase { "JetBrains Toolbox beside the IDE it installed",
            [](const HomeBuilder& home) {
                // Toolbox keeps the IDEs it installs under its own folder, so it is listed as its
                // bin folder alone. Listing Toolbox/ itself would take GoLand along.
                home.file(".local/share/JetBrains/Toolbox/bin/jetbrains-toolbox", 3000);
                home.file(".local/share/JetBrains/Toolbox/bin/lib/libtoolbox.so", 2000);
                home.file(".local/share/JetBrains/Toolbox/apps/goland/bin/goland");
                home.file(".local/share/JetBrains/Toolbox/apps/goland/lib/app.jar", 9000);
                home.launcher("jetbrains-toolbox", "JetBrains Toolbox",
                    ".local/share/JetBrains/Toolbox/bin/jetbrains-toolbox");
                home.launcher(
                    "jetbrains-goland", "GoLand", ".local/share/JetBrains/Toolbox/apps/goland/bin/goland");
                // Toolbox's script for the IDE would start nothing once the IDE is gone; the user's own
                // stays.
                const QString goland
                    = home.home.filePath(".local/share/JetBrains/Toolbox/apps/goland/bin/goland");
                // Names the IDE's program in both branches and carries the generated header. It is
                // listed as "goland" and must go to the Trash with the IDE.
                home.home.writeFile(".local/share/JetBrains/Toolbox/scripts/goland",
                    ("#!/bin/bash\n#Generated by JetBrains Toolbox 2.5.2.35332 at 2024-12-10T09:12:44.101\n\n"
                     "declare -a ideargs=()\ndeclare -- wait=\"\"\n\nfor o in \"$@\"; do\n"
                     "  if [[ \"$o\" = \"--wait\" ]]; then\n    wait=\"1\"\n  else\n    ideargs+=(\"$o\")\n  "
                     "fi\n"
                     "done\n\nif [[ \"$wait\" = \"1\" ]]; then\n  \""
                        + goland + "\" \"${ideargs[@]}\"\nelse\n  open_output=$(nohup \"" + goland
                        + "\" \"${ideargs[@]}\" > /dev/null 2>&1 &)\nfi\n")
                        .toUtf8());
                // Starts the same program but has no such header, so it must be missing from both
                // the launchers and the Trash list.
                home.home.writeFile(".local/share/JetBrains/Toolbox/scripts/my-goland",
                    ("#!/bin/sh\nexec \"" + goland + "\" ~/Code/api\n").toUtf8());
            },
            { "GoLand | .local/share/JetBrains/Toolbox/apps/goland | - | - | jetbrains-goland.desktop, "
              "goland",
                "JetBrains Toolbox | .local/share/JetBrains/Toolbox/bin | - | - | "
                "jetbrains-toolbox.desktop" },
            { "GoLand", "JetBrains Toolbox" },
            { ".local/share/JetBrains/Toolbox/apps/goland", ".local/share/JetBrains/Toolbox/bin",
                ".local/share/JetBrains/Toolbox/scripts/goland",
                ".local/share/applications/jetbrains-goland.desktop",
                ".local/share/applications/jetbrains-toolbox.desktop" } },
        HomeAppFolderCase { "a tarball unpacked in the home folder",
            [](const HomeBuilder& home) {
                // The install folder lies directly in the home, where the user's own folders are
                // too, and still has to be recognised and removed whole.
                home.file("firefox/firefox", 800);
                home.file("firefox/libxul.so", 60'000);
                home.link("firefox", "firefox/firefox");
                // The user's own command folder: a link there starts the program too, and another stays.
                home.home.makeSymlink("bin/ff", home.home.filePath("firefox/firefox"));
                // Sits beside the link that goes, but leads outside the firefox folder, so it must
                // survive the removal.
                home.home.makeSymlink("bin/notes", home.home.filePath("Documents/notes.md"));
                home.launcher("firefox", "Firefox", "firefox/firefox");
                // A second visible launcher of the same program gives no second app: the scan
                // lists one Firefox with both files, and both go with it.
                home.launcher("firefox-private", "Firefox (Private Window)", "firefox/firefox");
            },
            { "Firefox | firefox | - | - | firefox-private.desktop, firefox.desktop, firefox, ff" },
            { "Firefox" },
            { ".local/bin/firefox", ".local/share/applications/firefox-private.desktop",
                ".local/share/applications/firefox.desktop", "bin/ff", "firefox" } },
        HomeAppFolderCase { "conda trees with launchers for one of their programs",
            [](const HomeBuilder& home) {
                // Both trees get the same content, so the difference in outcome comes from their
                // place: the one directly in the home yields no app, the one under opt yields
                // JupyterLab.
                for (const QString tree : { "anaconda3", "opt/miniconda3" }) {
                    // A launcher starts one of these programs in each tree. The others are why
                    // removing JupyterLab may take its program but not the tree, which is reported
                    // as the shared folder.
                    for (const char* program : { "spyder", "jupyter-lab", "python3.11", "conda" })
                        home.file(QString("%1/bin/%2").arg(tree, program));
                    // A relative target, resolved beside the link, so it stays inside the tree's
                    // own bin.
                    home.home.makeSymlink(tree + "/bin/python", "python3.11");
                    home.file(tree + "/lib/python3.11/site-packages/spyder/app.py", 30'000);
                    // conda keeps this file in each environment it manages, so the layout is that
                    // of a real one.
                    home.file(tree + "/conda-meta/history");
                }
                home.launcher("spyder", "Spyder", "anaconda3/bin/spyder");
                home.launcher("jupyterlab", "JupyterLab", "opt/miniconda3/bin/jupyter-lab");
            },
            { "JupyterLab | opt/miniconda3/bin/jupyter-lab | opt/miniconda3 | - | jupyterlab.desktop" },
            { "JupyterLab" },
            { ".local/share/applications/jupyterlab.desktop", "opt/miniconda3/bin/jupyter-lab" } },
        HomeAppFolderCase { "a Go tree whose bin the shell runs tools from",
            [](const HomeBuilder& home) {
                // Apart from the PATH line in .profile this looks like a program with a launcher
                // in a bin folder; the row expects that it is not offered at all.
                home.file("go/bin/viewer", 5000);
                home.file("go/pkg/mod/example.com/viewer@v1.0.0/main.go");
                // Single-line shell setup that makes go/bin a folder of commands. $PATH and $HOME
                // are written literally, for a shell to expand.
                home.home.writeFile(".profile", "export PATH=\"$PATH:$HOME/go/bin\"\n");
                home.launcher("viewer", "Viewer", "go/bin/viewer");
            },
            {}, {}, {} },
        HomeAppFolderCase { "an IDE unpacked in the home folder with helpers in its bin",
            [](const HomeBuilder& home) {
                // Three programs in one bin, as in the conda trees, but here they are helpers of
                // the IDE, so the whole folder goes. The 233.1 in the folder's name is not
                // reported as a version.
                for (const char* program : { "idea.sh", "fsnotifier", "format.sh" })
                    home.file(QString("idea-IC-233.1/bin/%1").arg(program));
                home.file("idea-IC-233.1/lib/app.jar", 40'000);
                home.launcher("jetbrains-idea-ce", "IntelliJ IDEA", "idea-IC-233.1/bin/idea.sh");
            },
            { "IntelliJ IDEA | idea-IC-233.1 | - | - | jetbrains-idea-ce.desktop" }, { "IntelliJ IDEA" },
            { ".local/share/applications/jetbrains-idea-ce.desktop", "idea-IC-233.1" } },
        HomeAppFolderCase { "a hidden URL handler in another folder of the installation",
            [](const HomeBuilder& home) {
                // The visible program lies at the top of opt/chat and the handler in a subfolder.
                // Both must lead to the same folder, so one Chat is listed with two launchers.
                home.file("opt/chat/chat", 3000);
                home.file("opt/chat/resources/app.asar", 20'000);
                home.file("opt/chat/helpers/chat-url");
                home.launcher("chat", "Chat", "opt/chat/chat");
                home.launcher("chat-url-handler", "Chat", "opt/chat/helpers/chat-url",
                    "NoDisplay=true\nMimeType=x-scheme-handler/chat;\n");
                // A hidden launcher of another program beside it keeps the suite's folder from Notes.
                home.file("opt/suite/notes/notes");
                home.file("opt/suite/sync/sync");
                home.launcher("notes", "Notes", "opt/suite/notes/notes");
                // Its only launcher is hidden, so Sync is not listed as an app, though it still
                // keeps Notes from being listed as opt/suite.
                home.launcher("sync", "Sync", "opt/suite/sync/sync", "NoDisplay=true\n");
            },
            { "Chat | opt/chat | - | - | chat-url-handler.desktop, chat.desktop",
                "Notes | opt/suite/notes | - | - | notes.desktop" },
            { "Chat" },
            { ".local/share/applications/chat-url-handler.desktop", ".local/share/applications/chat.desktop",
                "opt/chat" } },
        HomeAppFolderCase { "hostile names",
            [](const HomeBuilder& home) {
                // A leading dash, quotes, spaces, semicolons and accented letters must pass
                // through scan, Trash and put-back as plain text. Treated as an option or a piece
                // of shell, such a name would reach the wrong file or none.
                home.file("opt/-rf 'ünï' côde/bin/-rf");
                home.file("opt/-rf 'ünï' côde/lib/x;rm -rf ~.so", 5000);
                // The path has a single quote but no double quote, backtick, dollar sign or
                // backslash, so it needs no escaping within the quotes of Exec.
                home.launcher("-rf;x", "Ünï; rm -rf ~ $(true)", "opt/-rf 'ünï' côde/bin/-rf");
            },
            { "Ünï; rm -rf ~ $(true) | opt/-rf 'ünï' côde | - | - | -rf;x.desktop" },
            { "Ünï; rm -rf ~ $(true)" },
            { ".local/share/applications/-rf;x.desktop", "opt/-rf 'ünï' côde" } },
        HomeAppFolderCase { "AppImage versions and a hidden URL handler",
            [](const HomeBuilder& home) {
                // Neither Foo file has a launcher. They stay two apps, each with the version from
                // its own file name, and are not merged because the name is the same.
                home.file("Applications/Foo-1.2.AppImage");
                home.file("Applications/Foo-1.3-x86_64.AppImage");
                home.file("Applications/Obsidian-1.5.3.AppImage", 20'000);
                // The architecture is written with a hyphen here, so the version must end before
                // "-linux-x86-64": 1.15.4 is expected.
                home.file("Applications/LocalSend-1.15.4-linux-x86-64.AppImage");
                // Alone in a folder named after the app, so the folder is listed, while the
                // version 4.41.105 still comes from the file inside it.
                home.file("Applications/Slack/Slack-4.41.105-x86_64.AppImage", 3000);
                home.launcher("slack", "Slack", "Applications/Slack/Slack-4.41.105-x86_64.AppImage");
                home.launcher("obsidian", "Obsidian", "Applications/Obsidian-1.5.3.AppImage");
                // Hidden and with an unrelated id, but it starts the same AppImage, so it is
                // listed under Obsidian and goes with it. The other AppImages in Applications
                // stay.
                home.launcher("appimagekit_3c1d-obsidian-url", "Obsidian",
                    "Applications/Obsidian-1.5.3.AppImage",
                    "NoDisplay=true\nMimeType=x-scheme-handler/obsidian;\n");
            },
            { "Foo | Applications/Foo-1.2.AppImage | - | 1.2 | ",
                "Foo | Applications/Foo-1.3-x86_64.AppImage | - | 1.3 | ",
                "LocalSend | Applications/LocalSend-1.15.4-linux-x86-64.AppImage | - | 1.15.4 | ",
                "Obsidian | Applications/Obsidian-1.5.3.AppImage | - | 1.5.3 | "
                "appimagekit_3c1d-obsidian-url.desktop, obsidian.desktop",
                "Slack | Applications/Slack | - | 4.41.105 | slack.desktop" },
            { "Obsidian" },
            { ".local/share/applications/appimagekit_3c1d-obsidian-url.desktop",
                ".local/share/applications/obsidian.desktop", "Applications/Obsidian-1.5.3.AppImage" } },
        HomeAppFolderCase { "scripts in folders the user made in the home",
            [](const HomeBuilder& home) {
                // Other scripts and a readme lie beside the one the launcher starts, so this is a
                // collection of the user's and not an installed app.
                home.file("scripts/backup.sh");
                home.file("scripts/sync-photos.sh");
                home.file("scripts/README.txt");
                home.launcher("backup", "Backup", "scripts/backup.sh");
                // Has the shape of an install, with a bin folder and a folder name equal to the
                // launcher's, but the document saved at its top makes it the user's.
                home.file("Sync/bin/sync-now");
                home.file("Sync/Taxes-2025.pdf", 30'000);
                home.launcher("sync-now", "Sync", "Sync/bin/sync-now");
                // A projects folder named like the program a launcher starts in it.
                home.program("Code/bin/code");
                // Two projects beside bin: taking Code for the app's folder because the names
                // match would remove them both.
                home.file("Code/api/.git/HEAD");
                home.file("Code/site/package.json");
                home.launcher("code", "Code", "Code/bin/code");
            },
            {}, {}, {} },
        HomeAppFolderCase { "an AppImage beside another program in a folder the user made",
            [](const HomeBuilder& home) {
                // The folder is called apps, not after Bitwarden, so the AppImage is listed by
                // itself even though it is the one program there with a launcher in the menu.
                home.file("apps/Bitwarden-2024.12.0-x86_64.AppImage", 10'000);
                home.launcher("bitwarden", "Bitwarden", "apps/Bitwarden-2024.12.0-x86_64.AppImage");
                home.program("apps/mattermost-desktop-5.8.0-linux-x64/mattermost-desktop");
                home.file("apps/mattermost-desktop-5.8.0-linux-x64/resources/app.asar", 20'000);
                // This desktop entry lies in the program's own folder and not among the launchers,
                // so Mattermost is not listed, yet its files have to stay when Bitwarden goes.
                home.home.writeFile("apps/mattermost-desktop-5.8.0-linux-x64/mattermost.desktop",
                    "[Desktop Entry]\nType=Application\nName=Mattermost\nExec=mattermost-desktop\n");
            },
            { "Bitwarden | apps/Bitwarden-2024.12.0-x86_64.AppImage | - | 2024.12.0 | bitwarden.desktop" },
            { "Bitwarden" },
            { ".local/share/applications/bitwarden.desktop", "apps/Bitwarden-2024.12.0-x86_64.AppImage" } },
        HomeAppFolderCase { "apps' folders that also hold another program or the user's files",
            [](const HomeBuilder& home) {
                // A folder named after no app holds one with a launcher, one without, and saved files.
                home.file("opt/tools/viewer/viewer");
                // An executable without a launcher. It is not listed, but opt/tools must not be
                // removed as Viewer's folder while it and the invoices are there.
                home.program("opt/tools/converter-2.0/converter");
                home.file("opt/tools/Invoices-2024.ods", 5000);
                home.launcher("viewer", "Viewer", "opt/tools/viewer/viewer");
                // An app's own folder with another program unpacked in it, or with a desktop entry of
                // another.
                home.file("opt/player/player");
                home.file("opt/player/lib/libplayer.so", 8000);
                // Because of this second program, Player is reduced from its folder to its
                // program: opt/player becomes the shared folder, and lib/libplayer.so stays behind
                // as well.
                home.program("opt/player/recorder-1.2/recorder");
                home.launcher("player", "Player", "opt/player/player");
                home.file("Applications/Signal/Signal-7.40.0.AppImage", 4000);
                home.launcher("signal", "Signal", "Applications/Signal/Signal-7.40.0.AppImage");
                // A desktop entry alone is enough to keep the folder. Without it this would be the
                // Slack layout, where the whole folder is listed; here just the AppImage is.
                home.home.writeFile("Applications/Signal/chat/chat.desktop",
                    "[Desktop Entry]\nType=Application\nName=Chat\nExec=chat\n");
                // An app's own folder where the user saved a document.
                home.file("opt/paint/paint");
                // One saved document has the same effect as a second program: opt/paint/paint
                // goes, and the folder stays with the document in it.
                home.file("opt/paint/Portrait.pdf", 6000);
                home.launcher("paint", "Paint", "opt/paint/paint");
            },
            { "Paint | opt/paint/paint | opt/paint | - | paint.desktop",
                "Player | opt/player/player | opt/player | - | player.desktop",
                "Signal | Applications/Signal/Signal-7.40.0.AppImage | - | 7.40.0 | signal.desktop",
                "Viewer | opt/tools/viewer | - | - | viewer.desktop" },
            { "Paint", "Player", "Signal", "Viewer" },
            { ".local/share/applications/paint.desktop", ".local/share/applications/player.desktop",
                ".local/share/applications/signal.desktop", ".local/share/applications/viewer.desktop",
                "Applications/Signal/Signal-7.40.0.AppImage", "opt/paint/paint", "opt/player/player",
                "opt/tools/viewer" } }),
    [](const ::testing::TestParamInfo<HomeAppFolderCase>& info) { return test::caseName(info.param.name); });
