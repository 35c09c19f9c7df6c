#include "apps/AppInventory.h"
#include "apps/AppRemover.h"

#include "FakeFlatpak.h"
#include "support/AllocatedBytes.h"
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
    const test::TempHome& home;

    void file(const QString& relative, qint64 bytes = 1000) const
    {
        ASSERT_FALSE(home.writeFile(relative, QByteArray(bytes, 'x')).isEmpty()) << relative.toStdString();
    }
    void launcher(
        const QString& id, const QString& name, const QString& program, const QString& extra = {}) const
    {
        home.writeFile(".local/share/applications/" + id + ".desktop",
            ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + home.filePath(program)
                + "\" %U\n" + extra)
                .toUtf8());
    }
    void link(const QString& name, const QString& target) const
    {
        home.makeSymlink(".local/bin/" + name, home.filePath(target));
    }
};

struct HomeAppFolderCase {
    const char* name;
    std::function<void(const HomeBuilder&)> build;
    // Each app as "name | url | shared folder | version | launchers", paths relative to the home.
    QStringList apps;
    const char* removed; // the app's name, or none
    QStringList trashed; // the paths the Trash must hold, relative to the home
};

} // namespace

class HomeAppFoldersTest : public ::testing::TestWithParam<HomeAppFolderCase> {
protected:
    test::TempHome home;
    test::FakeTools tools;
    test::FakeFlatpak flatpak { tools };

    QString relative(const QString& path) const { return QDir(home.path()).relativeFilePath(path); }
    QList<InstalledApp> scan() const
    {
        AppInventory::Platform platform { [](const QString&) { return std::optional<QString>(); },
            [](const QString&) { return std::optional<QDateTime>(); }, [](const QString&) { return false; } };
        platform.systemFlatpaks = home.filePath("no-flatpaks");
        QList<InstalledApp> apps
            = AppInventory::scan(home.path(), {}, { home.filePath("no-applications") }, platform).apps;
        std::stable_sort(
            apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return apps;
    }
    QString described(const InstalledApp& app) const
    {
        QStringList launchers;
        for (const QString& path : app.desktopEntries + app.commandLinks)
            launchers.append(QFileInfo(path).fileName());
        return QStringList { app.name, relative(app.url),
            app.sharedFolder ? relative(*app.sharedFolder) : "-", app.version.value_or("-"),
            launchers.join(", ") }
            .join(" | ");
    }
    QMap<QString, QByteArray> homeDigest() const
    {
        return test::treeDigest(home.path(), { ".local/share/Trash" });
    }
};

TEST_P(HomeAppFoldersTest, EachAppIsListedAndRemovedAsItsOwnFolderAndComesBackFromTheTrash)
{
    GetParam().build(HomeBuilder { home });
    const QMap<QString, QByteArray> before = homeDigest();

    const QList<InstalledApp> apps = scan();

    QStringList found;
    for (const InstalledApp& app : apps)
        found.append(described(app));
    EXPECT_EQ(found, GetParam().apps);
    for (const InstalledApp& app : apps)
        EXPECT_EQ(app.sizeBytes, test::allocatedBytes(app.url)) << app.name.toStdString();
    if (!GetParam().removed) return;
    const auto app = std::find_if(
        apps.begin(), apps.end(), [](const InstalledApp& app) { return app.name == GetParam().removed; });
    ASSERT_NE(app, apps.end());

    const AppRemovalOutcome outcome = AppRemover::remove(*app, {}, home.path(), false, {});

    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join('\n').toStdString();
    QStringList inTrash;
    for (const test::TrashEntry& entry : test::readTrash(home.dataHome() + "/Trash")) {
        EXPECT_TRUE(entry.valid) << entry.name.toStdString();
        inTrash.append(relative(QFile::decodeName(entry.originalPath)));
    }
    inTrash.sort();
    EXPECT_EQ(inTrash, GetParam().trashed);
    for (const QString& path : GetParam().trashed)
        EXPECT_FALSE(QFileInfo(home.filePath(path)).exists() || QFileInfo(home.filePath(path)).isSymLink())
            << path.toStdString();

    EXPECT_EQ(test::putBackEverything(home.dataHome() + "/Trash"), QStringList());
    EXPECT_EQ(homeDigest(), before);
}

INSTANTIATE_TEST_SUITE_P(Installs, HomeAppFoldersTest,
    ::testing::Values(
        HomeAppFolderCase { "two AppImages in one folder",
            [](const HomeBuilder& home) {
                home.file("Applications/AppImages/Krita.AppImage", 50'000);
                home.file("Applications/AppImages/Inkscape.AppImage", 30'000);
                home.launcher("krita", "Krita", "Applications/AppImages/Krita.AppImage");
                home.launcher("inkscape", "Inkscape", "Applications/AppImages/Inkscape.AppImage");
            },
            { "Inkscape | Applications/AppImages/Inkscape.AppImage | - | - | inkscape.desktop",
                "Krita | Applications/AppImages/Krita.AppImage | - | - | krita.desktop" },
            "Inkscape",
            { ".local/share/applications/inkscape.desktop", "Applications/AppImages/Inkscape.AppImage" } },
        HomeAppFolderCase { "two JetBrains IDEs under one vendor folder",
            [](const HomeBuilder& home) {
                for (const char* ide : { "idea", "pycharm" }) {
                    home.file(QString("opt/jetbrains/%1/bin/%1").arg(ide));
                    home.file(QString("opt/jetbrains/%1/lib/app.jar").arg(ide), 40'000);
                }
                home.launcher("jetbrains-idea", "IntelliJ IDEA", "opt/jetbrains/idea/bin/idea");
                home.launcher("jetbrains-pycharm", "PyCharm", "opt/jetbrains/pycharm/bin/pycharm");
            },
            { "IntelliJ IDEA | opt/jetbrains/idea | - | - | jetbrains-idea.desktop",
                "PyCharm | opt/jetbrains/pycharm | - | - | jetbrains-pycharm.desktop" },
            "IntelliJ IDEA", { ".local/share/applications/jetbrains-idea.desktop", "opt/jetbrains/idea" } },
        HomeAppFolderCase { "two programs of one suite",
            [](const HomeBuilder& home) {
                home.file("opt/suite/alpha/alpha");
                home.file("opt/suite/beta/beta");
                home.file("opt/suite/beta/data/state.db", 20'000);
                home.launcher("alpha", "Alpha", "opt/suite/alpha/alpha");
                home.launcher("beta", "Beta", "opt/suite/beta/beta");
                home.link("beta", "opt/suite/beta/beta");
            },
            { "Alpha | opt/suite/alpha | - | - | alpha.desktop",
                "Beta | opt/suite/beta | - | - | beta.desktop, beta" },
            "Alpha", { ".local/share/applications/alpha.desktop", "opt/suite/alpha" } },
        HomeAppFolderCase { "a shared bin folder",
            [](const HomeBuilder& home) {
                home.file("opt/bin/notes");
                home.file("opt/bin/backup-my-photos");
                home.link("backup", "opt/bin/backup-my-photos");
                home.launcher("notes", "Notes", "opt/bin/notes");
                home.launcher("notes-url-handler", "Notes URL", "opt/bin/notes", "NoDisplay=true\n");
            },
            { "Notes | opt/bin/notes | opt/bin | - | notes-url-handler.desktop, notes.desktop" }, "Notes",
            { ".local/share/applications/notes-url-handler.desktop",
                ".local/share/applications/notes.desktop", "opt/bin/notes" } },
        HomeAppFolderCase { "programs of projects and of the home's own files",
            [](const HomeBuilder& home) {
                home.file("Code/myproject/package.json");
                home.file("Code/myproject/run.sh");
                home.launcher("myproject", "My Project", "Code/myproject/run.sh");
                home.file("opt/neovim/.git/HEAD");
                home.file("opt/neovim/build/bin/nvim");
                home.launcher("nvim", "Neovim", "opt/neovim/build/bin/nvim");
                home.file("Documents/tools/report");
                home.launcher("report", "Report", "Documents/tools/report");
                // An install folder that is a link into the user's documents.
                home.file("Documents/stuff/run");
                home.home.makeSymlink("opt/linked", home.home.filePath("Documents/stuff"));
                home.launcher("linked", "Linked", "opt/linked/run");
                home.file("scripts/backup.sh");
                home.file("scripts/website/package.json");
                home.launcher("backup", "Backup", "scripts/backup.sh");
            },
            {}, nullptr, {} },
        HomeAppFolderCase { "JetBrains Toolbox beside the IDE it installed",
            [](const HomeBuilder& home) {
                home.file(".local/share/JetBrains/Toolbox/bin/jetbrains-toolbox", 3000);
                home.file(".local/share/JetBrains/Toolbox/bin/lib/libtoolbox.so", 2000);
                home.file(".local/share/JetBrains/Toolbox/apps/goland/bin/goland");
                home.file(".local/share/JetBrains/Toolbox/apps/goland/lib/app.jar", 9000);
                home.launcher("jetbrains-toolbox", "JetBrains Toolbox",
                    ".local/share/JetBrains/Toolbox/bin/jetbrains-toolbox");
                home.launcher(
                    "jetbrains-goland", "GoLand", ".local/share/JetBrains/Toolbox/apps/goland/bin/goland");
            },
            { "GoLand | .local/share/JetBrains/Toolbox/apps/goland | - | - | jetbrains-goland.desktop",
                "JetBrains Toolbox | .local/share/JetBrains/Toolbox/bin | - | - | "
                "jetbrains-toolbox.desktop" },
            "JetBrains Toolbox",
            { ".local/share/JetBrains/Toolbox/bin", ".local/share/applications/jetbrains-toolbox.desktop" } },
        HomeAppFolderCase { "a tarball unpacked in the home folder",
            [](const HomeBuilder& home) {
                home.file("firefox/firefox", 800);
                home.file("firefox/libxul.so", 60'000);
                home.link("firefox", "firefox/firefox");
                home.launcher("firefox", "Firefox", "firefox/firefox");
                home.launcher("firefox-private", "Firefox (Private Window)", "firefox/firefox");
            },
            { "Firefox | firefox | - | - | firefox-private.desktop, firefox.desktop, firefox" }, "Firefox",
            { ".local/bin/firefox", ".local/share/applications/firefox-private.desktop",
                ".local/share/applications/firefox.desktop", "firefox" } },
        HomeAppFolderCase { "conda trees with launchers for one of their programs",
            [](const HomeBuilder& home) {
                for (const QString tree : { "anaconda3", "opt/miniconda3" }) {
                    for (const char* program : { "spyder", "jupyter-lab", "python3.11", "conda" })
                        home.file(QString("%1/bin/%2").arg(tree, program));
                    home.home.makeSymlink(tree + "/bin/python", "python3.11");
                    home.file(tree + "/lib/python3.11/site-packages/spyder/app.py", 30'000);
                    home.file(tree + "/conda-meta/history");
                }
                home.launcher("spyder", "Spyder", "anaconda3/bin/spyder");
                home.launcher("jupyterlab", "JupyterLab", "opt/miniconda3/bin/jupyter-lab");
            },
            { "JupyterLab | opt/miniconda3/bin/jupyter-lab | opt/miniconda3 | - | jupyterlab.desktop" },
            "JupyterLab",
            { ".local/share/applications/jupyterlab.desktop", "opt/miniconda3/bin/jupyter-lab" } },
        HomeAppFolderCase { "a Go tree whose bin the shell runs tools from",
            [](const HomeBuilder& home) {
                home.file("go/bin/viewer", 5000);
                home.file("go/pkg/mod/example.com/viewer@v1.0.0/main.go");
                home.home.writeFile(".profile", "export PATH=\"$PATH:$HOME/go/bin\"\n");
                home.launcher("viewer", "Viewer", "go/bin/viewer");
            },
            {}, nullptr, {} },
        HomeAppFolderCase { "an IDE unpacked in the home folder with helpers in its bin",
            [](const HomeBuilder& home) {
                for (const char* program : { "idea.sh", "fsnotifier", "format.sh" })
                    home.file(QString("idea-IC-233.1/bin/%1").arg(program));
                home.file("idea-IC-233.1/lib/app.jar", 40'000);
                home.launcher("jetbrains-idea-ce", "IntelliJ IDEA", "idea-IC-233.1/bin/idea.sh");
            },
            { "IntelliJ IDEA | idea-IC-233.1 | - | - | jetbrains-idea-ce.desktop" }, "IntelliJ IDEA",
            { ".local/share/applications/jetbrains-idea-ce.desktop", "idea-IC-233.1" } },
        HomeAppFolderCase { "a hidden URL handler in another folder of the installation",
            [](const HomeBuilder& home) {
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
                home.launcher("sync", "Sync", "opt/suite/sync/sync", "NoDisplay=true\n");
            },
            { "Chat | opt/chat | - | - | chat-url-handler.desktop, chat.desktop",
                "Notes | opt/suite/notes | - | - | notes.desktop" },
            "Chat",
            { ".local/share/applications/chat-url-handler.desktop", ".local/share/applications/chat.desktop",
                "opt/chat" } },
        HomeAppFolderCase { "hostile names",
            [](const HomeBuilder& home) {
                home.file("opt/-rf 'ünï' côde/bin/-rf");
                home.file("opt/-rf 'ünï' côde/lib/x;rm -rf ~.so", 5000);
                home.launcher("-rf;x", "Ünï; rm -rf ~ $(true)", "opt/-rf 'ünï' côde/bin/-rf");
            },
            { "Ünï; rm -rf ~ $(true) | opt/-rf 'ünï' côde | - | - | -rf;x.desktop" }, "Ünï; rm -rf ~ $(true)",
            { ".local/share/applications/-rf;x.desktop", "opt/-rf 'ünï' côde" } },
        HomeAppFolderCase { "AppImage versions and a hidden URL handler",
            [](const HomeBuilder& home) {
                home.file("Applications/Foo-1.2.AppImage");
                home.file("Applications/Foo-1.3-x86_64.AppImage");
                home.file("Applications/Obsidian-1.5.3.AppImage", 20'000);
                home.launcher("obsidian", "Obsidian", "Applications/Obsidian-1.5.3.AppImage");
                home.launcher("appimagekit_3c1d-obsidian-url", "Obsidian",
                    "Applications/Obsidian-1.5.3.AppImage",
                    "NoDisplay=true\nMimeType=x-scheme-handler/obsidian;\n");
            },
            { "Foo | Applications/Foo-1.2.AppImage | - | 1.2 | ",
                "Foo | Applications/Foo-1.3-x86_64.AppImage | - | 1.3 | ",
                "Obsidian | Applications/Obsidian-1.5.3.AppImage | - | 1.5.3 | "
                "appimagekit_3c1d-obsidian-url.desktop, obsidian.desktop" },
            "Obsidian",
            { ".local/share/applications/appimagekit_3c1d-obsidian-url.desktop",
                ".local/share/applications/obsidian.desktop", "Applications/Obsidian-1.5.3.AppImage" } }),
    [](const ::testing::TestParamInfo<HomeAppFolderCase>& info) { return test::caseName(info.param.name); });
