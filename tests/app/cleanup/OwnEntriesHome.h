#pragma once

#include "android/AndroidCatalog.h"
#include "android/AndroidInventory.h"
#include "base/UserDefaults.h"
#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheClearing.h"
#include "scan/HomeMap.h"

#include "support/TempHome.h"
#include "support/TrashInfoReader.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <initializer_list>

namespace vellumtide::test {

// A home whose projects folder is ~/Code, with a linked cache leading into a hidden folder of the home,
// ~/.store/cache, and the user's documents beside it.
class OwnEntriesHome {
public:
    OwnEntriesHome()
    {
        home.writeFile(QStringLiteral("Documents/thesis.tex"), "\\documentclass{article}\n");
        home.makeDir(QStringLiteral("Code"));
        UserDefaults::standard()->setValue(QLatin1String(HomeMap::projectsFolderKey), projects());
    }

    ~OwnEntriesHome()
    {
        UserDefaults::standard()->remove(QLatin1String(HomeMap::projectsFolderKey));
    }

    OwnEntriesHome(const OwnEntriesHome&) = delete;
    OwnEntriesHome& operator=(const OwnEntriesHome&) = delete;

    QString projects() const { return home.filePath(QStringLiteral("Code")); }
    QString target() const { return home.filePath(QStringLiteral(".store/cache")); }

    // A real repository with one commit at `relative`, so that its work is really there.
    void repository(const QString& relative) const
    {
        const QString folder = home.makeDir(relative);
        home.writeFile(relative + QStringLiteral("/main.c"), "int main(void) { return 0; }\n");
        for (const QStringList& arguments :
            { QStringList { "init", "-q" }, QStringList { "add", "." },
                QStringList { "-c", "user.name=u", "-c", "user.email=u@example.org", "commit", "-qm", "w" } })
            EXPECT_EQ(QProcess::execute(QStringLiteral("git"), QStringList { "-C", folder } + arguments), 0);
    }

    void writeInTarget(std::initializer_list<const char*> files) const
    {
        for (const char* file : files)
            home.writeFile(QStringLiteral(".store/cache/") + QLatin1String(file), "kept\n");
    }

    // An Android package folder at `folder` in the home, of the revision given.
    void writePackage(const QString& folder, const QByteArray& revision) const
    {
        home.writeFile(folder + QStringLiteral("/source.properties"), "Pkg.Revision=" + revision + "\n");
    }

    // The cache at `cache` made a link to the target.
    void linkCache(const QString& cache) const
    {
        home.makeDir(QStringLiteral(".store/cache"));
        EXPECT_FALSE(home.makeSymlink(cache, target()).isEmpty());
    }

    QList<GlobalCacheEntry> listed() const
    {
        return GlobalCacheCatalog::entries(home.path(), QProcessEnvironment::systemEnvironment(), projects());
    }

    std::optional<GlobalCacheEntry> listedAs(const QString& id) const
    {
        for (const GlobalCacheEntry& entry : listed())
            if (entry.id == id) return entry;
        return std::nullopt;
    }

    TrashOutcome clear(const GlobalCacheEntry& entry) const
    {
        return GlobalCacheClearing::clear({ entry }, home.path(), projects());
    }

    // The original paths of everything in the home Trash.
    QStringList trashed() const
    {
        QStringList paths;
        for (const vellumtide::test::TrashEntry& entry :
            vellumtide::test::readTrash(home.dataHome() + QStringLiteral("/Trash")))
            paths << QString::fromUtf8(entry.originalPath);
        paths.sort();
        return paths;
    }

    vellumtide::test::TempHome home;
};

// What the Android catalogue offered of an SDK, and the words of each removal it refused.
struct AndroidTrial {
    QStringList offered;
    QStringList refusals;
};

// Lists the SDK that `environment` names and removes every component it offers.
inline AndroidTrial removeEveryAndroidComponent(
    const QString& home, const AndroidCatalog::Environment& environment)
{
    AndroidTrial trial;
    for (const AndroidComponent& component : AndroidCatalog::inventory(home, environment).components) {
        trial.offered << component.url;
        try {
            AndroidCatalog::remove(component, home, environment);
        } catch (const std::exception& error) {
            trial.refusals << QString::fromUtf8(error.what());
        }
    }
    return trial;
}

} // namespace vellumtide::test
