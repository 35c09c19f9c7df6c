#pragma once

#include "apps/AppInventory.h"
#include "apps/AppRemover.h"

#include "base/UserDefaults.h"
#include "scan/HomeMap.h"

#include "FakeFlatpak.h"
#include "support/TempHome.h"
#include "support/TrashInfoReader.h"
#include "support/TreeDigest.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace vellumtide::test {

// The projects folder of the settings is `folder` for as long as this lives.
class ProjectsFolderSetting {
public:
    explicit ProjectsFolderSetting(const QString& folder)
    {
        UserDefaults::standard()->setValue(QLatin1String(HomeMap::projectsFolderKey), folder);
    }
    ~ProjectsFolderSetting()
    {
        UserDefaults::standard()->remove(QLatin1String(HomeMap::projectsFolderKey));
    }
    ProjectsFolderSetting(const ProjectsFolderSetting&) = delete;
    ProjectsFolderSetting& operator=(const ProjectsFolderSetting&) = delete;
};

// A home of the user's own making, scanned for applications and emptied of them as a user would: every
// app removed with every item the window lets them tick, then everything put back from the Trash.
class HomeAppTrial {
public:
    TempHome home;
    FakeTools tools;
    FakeFlatpak flatpak { tools };

    QString path(const QString& relative) const { return home.filePath(relative); }
    QString relative(const QString& path) const { return QDir(home.path()).relativeFilePath(path); }

    void file(const QString& relative, const QByteArray& contents = "kept\n") const
    {
        ASSERT_FALSE(home.writeFile(relative, contents).isEmpty()) << relative.toStdString();
    }
    void program(const QString& relative) const
    {
        file(relative, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(path(relative), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void launcher(const QString& id, const QString& name, const QString& exec) const
    {
        file(".local/share/applications/" + id + ".desktop",
            ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n").toUtf8());
    }
    void link(const QString& relative, const QString& target) const
    {
        ASSERT_FALSE(home.makeSymlink(relative, target).isEmpty()) << relative.toStdString();
    }
    // Every file at or below `relative` (links left alone) last written at `when`, as an unpacked archive
    // leaves its files.
    void dated(const QString& relative, const QDateTime& when) const
    {
        QStringList files { path(relative) };
        QDirIterator below(
            path(relative), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (below.hasNext())
            files.append(below.next());
        const timespec time { when.toSecsSinceEpoch(), 0 };
        const timespec times[2] { time, time };
        for (const QString& file : files) {
            if (QFileInfo(file).isSymLink() || !QFileInfo(file).isFile()) continue;
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0)
                << file.toStdString();
        }
    }
    // A real repository with one commit at `relative`.
    void repository(const QString& relative) const
    {
        file(relative + "/notes.md", "mine\n");
        const QString folder = path(relative);
        for (const QStringList& arguments :
            { QStringList { "init", "-q" }, QStringList { "add", "." },
                QStringList { "-c", "user.name=u", "-c", "user.email=u@example.org", "commit", "-qm", "w" } })
            ASSERT_EQ(QProcess::execute("git", QStringList { "-C", folder } + arguments), 0);
    }

    AppInventory inventory() const
    {
        AppInventory::Platform platform { [](const QString&) { return std::optional<QString>(); },
            [](const QString&) { return std::optional<QDateTime>(); }, [](const QString&) { return false; } };
        platform.systemFlatpaks = path("no-flatpaks");
        return AppInventory::scan(home.path(), {}, { path("no-applications") }, platform);
    }
    QList<InstalledApp> scan() const { return inventory().apps; }

    // The home, its Trash and this program's records left out.
    QMap<QString, QByteArray> digest() const
    {
        return treeDigest(home.path(), { ".local/share/Trash", home.supportFolder() });
    }

    // Every app of a fresh scan removed in turn with the items chosen from its data; the failures said.
    QStringList removeEveryApp(const std::function<QList<AppDataItem>(const InstalledApp&)>& chosen) const
    {
        QStringList failures;
        QSet<QString> tried;
        for (;;) {
            const QList<InstalledApp> apps = scan();
            const auto next = std::find_if(apps.begin(), apps.end(),
                [&tried](const InstalledApp& app) { return !tried.contains(app.url); });
            if (next == apps.end()) break;
            tried.insert(next->url);
            failures += AppRemover::remove(*next, chosen(*next), home.path(), false, {}).failures;
        }
        return failures;
    }

    // Every group of left-behind data a fresh scan lists, removed whole; the identifiers of the groups.
    QStringList removeEveryLeftBehindGroup() const
    {
        QStringList groups;
        for (const OrphanedAppData& orphan : inventory().orphans) {
            groups.append(orphan.bundleIdentifier);
            AppRemover::removeData(orphan.items, home.path());
        }
        return groups;
    }

    // What the Trash holds, relative to the home, sorted.
    QStringList trashed() const
    {
        QStringList paths;
        for (const TrashEntry& entry : readTrash(home.dataHome() + "/Trash")) {
            EXPECT_TRUE(entry.valid) << entry.name.toStdString();
            paths.append(relative(QFile::decodeName(entry.originalPath)));
        }
        paths.sort();
        return paths;
    }

    // Each of `kept` (relative to the home) still in its place, and the Trash, put back whole, gives the home
    // as it was `before`.
    void expectKeptAndHomeBack(const QStringList& kept, const QMap<QString, QByteArray>& before) const
    {
        for (const QString& relative : kept)
            EXPECT_TRUE(QFileInfo(path(relative)).exists() || QFileInfo(path(relative)).isSymLink())
                << relative.toStdString();
        EXPECT_EQ(putBackEverything(home.dataHome() + "/Trash"), QStringList());
        EXPECT_EQ(digest(), before);
    }
};

// Every exact item, as a user who ticks all they may tick.
inline QList<AppDataItem> everyExactItem(const InstalledApp& app)
{
    QList<AppDataItem> items;
    for (const AppDataItem& item : app.data)
        if (item.isExactMatch) items.append(item);
    return items;
}

// What the window ticks before the user does anything.
inline QList<AppDataItem> preselectedItems(const InstalledApp& app)
{
    const QSet<QString> selection = AppRemover::defaultSelection(app);
    QList<AppDataItem> items;
    for (const AppDataItem& item : app.data)
        if (selection.contains(item.id())) items.append(item);
    return items;
}

} // namespace vellumtide::test
