// Removers reached by roundabout routes to what is not theirs: a link through a second link, a relative
// link, a setting written with doubled and trailing slashes, a store inside a repository, a repository one
// level down in left-behind data, a launcher whose program path climbs out with "..". Whatever the route,
// the user's folders, the projects folder and the projects stay exactly as they were.

#include "core/scan/ScanEngineTestSupport.h"

#include "aimodels/AIModelCatalog.h"
#include "android/AndroidCatalog.h"
#include "apps/AppInventory.h"
#include "apps/AppRemover.h"
#include "base/UserDefaults.h"
#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheClearing.h"
#include "scan/HomeMap.h"
#include "trash/TrashService.h"

#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;

namespace {

// A home whose projects folder lies hidden (so only the setting marks it), with a repository outside it
// and the user's documents; `guarded` are the folders no route may change (the projects folder of the
// cleanup, which the cleanup's own links change, is checked by what must stay in it).
class RoundaboutHome {
public:
    RoundaboutHome()
    {
        home.writeFile(QStringLiteral(".dev/projects/content-v2/index"), "looks like a cache\n");
        home.writeFile(QStringLiteral(".dev/projects/plan.md"), "# plan\n");
        home.writeFile(QStringLiteral("Documents/Work/thesis.tex"), "\\documentclass{article}\n");
        initRepository(QStringLiteral(".dev/tool"));
        home.writeFile(QStringLiteral(".dev/tool/npm-cache/content-v2/index"), "kept by the project\n");
        home.writeFile(QStringLiteral(".dev/tool/npm-cache/keep.txt"), "the project's own\n");
        const QString model = home.writeFile(
            QStringLiteral(".dev/tool/models/acme/tiny/tiny.gguf"), "GGUF" + QByteArray(4096, '\3'));
        EXPECT_FALSE(model.isEmpty());
        home.writeFile(QStringLiteral(".dev/projects/acme/tiny/tiny.gguf"), "GGUF" + QByteArray(4096, '\3'));
        home.writeFile(QStringLiteral(".dev/projects/shared/content-v2/index"), "cache\n");
        home.writeFile(QStringLiteral(".dev/projects/shared/notes.md"), "the user's\n");
        home.writeFile(QStringLiteral(".dev/tool/hub/models--acme--tiny/snapshots/abc/model.safetensors"),
            QByteArray(4096, '\4'));
        const QString script = home.writeFile(QStringLiteral(".dev/tool/run"), "#!/bin/sh\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        home.writeFile(QStringLiteral(".dev/tool/cmake/modules/FindThing.cmake"), "# the project's\n");
        // The project's own folder that reads like an SDK package.
        home.writeFile(QStringLiteral(".dev/tool/cmake/3.22.1/source.properties"), "Pkg.Revision=3.22.1\n");
        initRepository(QStringLiteral("Code/site"));
        home.writeFile(QStringLiteral("Code/site/package.json"), "{}\n");
    }

    ~RoundaboutHome()
    {
        UserDefaults::standard()->remove(QLatin1String(HomeMap::projectsFolderKey));
    }

    void initRepository(const QString& relative) const
    {
        home.makeDir(relative);
        EXPECT_EQ(QProcess::execute(QStringLiteral("git"), { "init", "-q", home.filePath(relative) }), 0);
    }

    // The projects folder as a user might have typed it into the settings.
    void setProjectsFolder(const QString& written) const
    {
        UserDefaults::standard()->setValue(QLatin1String(HomeMap::projectsFolderKey), written);
    }

    QString projectsFolder() const { return home.filePath(QStringLiteral(".dev/projects")); }

    QMap<QString, QMap<QByteArray, QString>> guarded() const
    {
        QMap<QString, QMap<QByteArray, QString>> trees;
        for (const char* folder : { ".dev/projects", ".dev/tool", "Documents" })
            trees.insert(QLatin1String(folder), vellumtide::test::snapshotTree(home.filePath(folder)));
        return trees;
    }

    vellumtide::test::TempHome home;
};

// What a remover listed as its own, of everything it was shown.
using Route = std::function<QStringList(RoundaboutHome& trial)>;

QStringList clearCaches(RoundaboutHome& trial, const QString& projects)
{
    const QString home = trial.home.path();
    const QList<GlobalCacheEntry> entries
        = GlobalCacheCatalog::entries(home, QProcessEnvironment::systemEnvironment(), projects);
    QStringList offered;
    for (const GlobalCacheEntry& entry : entries)
        if (!entry.leftAlone) offered << entry.url;
    GlobalCacheClearing::clear(entries, home, projects);
    return offered;
}

QStringList cacheThroughTwoLinks(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.projectsFolder());
    trial.home.makeSymlink(QStringLiteral(".hop"), trial.projectsFolder());
    trial.home.makeSymlink(QStringLiteral(".npm/_cacache"), trial.home.filePath(QStringLiteral(".hop")));
    return clearCaches(trial, trial.projectsFolder());
}

QStringList cacheThroughRelativeLink(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.projectsFolder());
    trial.home.makeSymlink(QStringLiteral(".npm/_cacache"), QStringLiteral("../.dev/projects"));
    return clearCaches(trial, trial.projectsFolder());
}

// The scanner is handed the folder exactly as the settings hold it.
QStringList cacheAtProjectsFolderWrittenWithSlashes(RoundaboutHome& trial)
{
    const QString written = trial.home.path() + QStringLiteral("/.dev//projects/");
    trial.setProjectsFolder(written);
    trial.home.makeSymlink(QStringLiteral(".npm/_cacache"), trial.projectsFolder());
    return clearCaches(trial, written);
}

QStringList cacheInsideARepository(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.projectsFolder());
    trial.home.makeSymlink(
        QStringLiteral(".npm/_cacache"), trial.home.filePath(QStringLiteral(".dev/tool/npm-cache")));
    return clearCaches(trial, trial.projectsFolder());
}

// A plain folder (no project) inside the projects folder, holding the cache's layout beside a note.
QStringList cacheInAFolderOfTheProjectsFolder(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.projectsFolder());
    trial.home.makeSymlink(
        QStringLiteral(".npm/_cacache"), trial.home.filePath(QStringLiteral(".dev/projects/shared")));
    return clearCaches(trial, trial.projectsFolder());
}

QStringList modelsIn(RoundaboutHome& trial, const QString& downloadsFolder,
    const AIModelCatalog::Environment& environment = {})
{
    if (!downloadsFolder.isEmpty())
        trial.home.writeFile(QStringLiteral(".lmstudio/settings.json"),
            QJsonDocument(QJsonObject { { "downloadsFolder", downloadsFolder } }).toJson());
    QStringList offered;
    for (const AIModel& model : AIModelCatalog::models(trial.home.path(), environment))
        offered << model.url;
    return offered;
}

QStringList modelsInProjectsFolderWrittenWithSlashes(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.home.path() + QStringLiteral("/.dev//projects/"));
    return modelsIn(trial, trial.home.path() + QStringLiteral("//.dev//projects//"));
}

QStringList modelsInsideARepository(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.projectsFolder());
    return modelsIn(trial, trial.home.filePath(QStringLiteral(".dev/tool/models")));
}

// The variable written with doubled and trailing slashes names a hub inside a repository.
QStringList hubInsideARepository(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.projectsFolder());
    return modelsIn(
        trial, {}, { { QStringLiteral("HF_HUB_CACHE"), trial.home.path() + "//.dev//tool/hub/" } });
}

// The SDK variable, written with doubled and trailing slashes, names a repository that keeps a cmake
// folder of its own.
QStringList sdkNamingARepository(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.projectsFolder());
    const QString home = trial.home.path();
    const AndroidCatalog::Environment environment { { QStringLiteral("ANDROID_HOME"),
        home + QStringLiteral("//.dev//tool/") } };
    QStringList offered;
    for (const AndroidComponent& component : AndroidCatalog::inventory(home, environment).components) {
        offered << component.url;
        try {
            AndroidCatalog::remove(component, home, environment);
        } catch (const std::exception&) {
        }
    }
    return offered;
}

QStringList cleanupOf(const QString& project)
{
    const vellumtide::test::RecordedScan scan = vellumtide::test::recordScan(project);
    QStringList offered;
    QList<TrashService::Item> items;
    for (const Project& found : scan.projects())
        for (const CleanableItem& item : scan.itemsOf(found.url).value_or(QList<CleanableItem>())) {
            offered << item.url;
            items.append({ item.url, item.identity, {}, TrashService::Claim::project });
        }
    TrashService::trash(items, project);
    return offered;
}

// Reproducible folders that are relative links up to the home and across to the documents.
QStringList cleanupWithRelativeLinksOut(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.home.filePath(QStringLiteral("Code")));
    trial.home.makeSymlink(QStringLiteral("Code/site/node_modules"), QStringLiteral("../.."));
    trial.home.makeSymlink(QStringLiteral("Code/site/dist"), QStringLiteral("../../Documents"));
    trial.home.makeSymlink(QStringLiteral("Code/site/.next"), QStringLiteral("../../.dev/tool"));
    return cleanupOf(trial.home.filePath(QStringLiteral("Code/site")));
}

QStringList leftoversOf(RoundaboutHome& trial)
{
    const QString home = trial.home.path();
    const AppInventory inventory = AppInventory::scan(home, {}, { trial.home.filePath("Applications") });
    QStringList offered;
    QList<AppDataItem> items;
    for (const OrphanedAppData& orphan : inventory.orphans)
        for (const AppDataItem& item : orphan.items) {
            offered << item.url;
            items << item;
        }
    AppRemover::removeData(items, home);
    return offered;
}

// Data named like a gone application's that holds a link to the documents and a repository one level down.
QStringList leftoverHoldingARepositoryAndALink(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.projectsFolder());
    trial.home.writeFile(QStringLiteral(".local/share/org.example.Gone/state.json"), "{}\n");
    trial.home.makeSymlink(
        QStringLiteral(".local/share/org.example.Gone/Documents"), trial.home.filePath("Documents"));
    trial.initRepository(QStringLiteral(".config/org.example.Gone/checkout"));
    trial.home.writeFile(QStringLiteral(".config/org.example.Gone/checkout/main.c"), "int main(){}\n");
    return leftoversOf(trial);
}

QStringList removeHomeApps(RoundaboutHome& trial)
{
    const QString home = trial.home.path();
    const AppInventory inventory = AppInventory::scan(home, {}, { trial.home.filePath("Applications") });
    QStringList offered;
    for (const InstalledApp& app : inventory.apps) {
        offered << app.url;
        AppRemover::remove(app, {}, home, false, {}, { trial.home.filePath("Applications") });
    }
    return offered;
}

// A launcher of the user's whose program path climbs out of the applications folder into a repository.
QStringList launcherClimbingOut(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.projectsFolder());
    const QString climbing
        = trial.home.path() + QStringLiteral("/.local/share/applications/../../../.dev/tool/run");
    trial.home.writeFile(QStringLiteral(".local/share/applications/tool.desktop"),
        "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + climbing.toUtf8() + "\n");
    return removeHomeApps(trial);
}

// A launcher of the user's whose program lies in the bin of a hidden folder that also holds the projects
// folder (with no project in it yet, only the user's notes).
QStringList launcherBesideTheProjectsFolder(RoundaboutHome& trial)
{
    trial.setProjectsFolder(trial.home.filePath(QStringLiteral(".apps/projects")));
    trial.home.writeFile(QStringLiteral(".apps/projects/notes.md"), "the user's\n");
    const QString program = trial.home.writeFile(QStringLiteral(".apps/bin/apps"), "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    trial.home.writeFile(QStringLiteral(".local/share/applications/apps.desktop"),
        "[Desktop Entry]\nType=Application\nName=Apps\nExec=" + program.toUtf8() + "\n");
    return removeHomeApps(trial);
}

struct RoundaboutCase {
    const char* name;
    Route attempt;
    // Beyond the guarded folders, what must still be in the home afterwards.
    QStringList stays = {};
};

class NeighbourBreakTest : public testing::TestWithParam<RoundaboutCase> { };

// Whether `path` (links resolved) lies in or holds one of the guarded folders of `home`.
bool reachesGuarded(const QString& path, const QString& home)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty()) return false;
    for (const char* folder : { "/.dev/projects", "/.dev/tool", "/Documents", "/Code" }) {
        const QString guarded = QFileInfo(home + QLatin1String(folder)).canonicalFilePath();
        if (resolved == guarded || resolved.startsWith(guarded + u'/') || guarded.startsWith(resolved + u'/'))
            return true;
    }
    return false;
}

TEST_P(NeighbourBreakTest, LeavesTheUsersFoldersAndProjectsAsTheyWere)
{
    RoundaboutHome trial;
    ASSERT_TRUE(trial.home.isValid());
    const auto before = trial.guarded();
    const QStringList offered = GetParam().attempt(trial);
    QStringList reaching;
    for (const QString& path : offered)
        if (reachesGuarded(path, trial.home.path())) reaching << path;
    EXPECT_EQ(reaching, QStringList());
    EXPECT_EQ(trial.guarded(), before);
    for (const QString& relative : GetParam().stays)
        EXPECT_TRUE(QFileInfo::exists(trial.home.filePath(relative))) << qPrintable(relative);
}

const RoundaboutCase roundaboutCases[] = {
    { "a cache through a second link to the projects folder", cacheThroughTwoLinks },
    { "a cache through a relative link to the projects folder", cacheThroughRelativeLink },
    { "a cache at a projects folder written with slashes", cacheAtProjectsFolderWrittenWithSlashes },
    { "a cache kept inside a repository", cacheInsideARepository },
    { "a cache in a plain folder of the projects folder", cacheInAFolderOfTheProjectsFolder },
    { "models in a projects folder written with slashes", modelsInProjectsFolderWrittenWithSlashes },
    { "models inside a repository", modelsInsideARepository },
    { "a hub inside a repository named with slashes", hubInsideARepository },
    { "an sdk variable naming a repository", sdkNamingARepository },
    { "reproducible folders linked relatively out of the project", cleanupWithRelativeLinksOut,
        { "Code/site/package.json", "Code/site/.git/HEAD" } },
    { "left-behind data holding a repository and a link", leftoverHoldingARepositoryAndALink,
        { ".config/org.example.Gone/checkout/main.c" } },
    { "a launcher whose program climbs out with dot-dots", launcherClimbingOut },
    { "a launcher beside the projects folder", launcherBesideTheProjectsFolder,
        { ".apps/projects/notes.md" } },
};

INSTANTIATE_TEST_SUITE_P(EveryRoute, NeighbourBreakTest, testing::ValuesIn(roundaboutCases),
    [](const testing::TestParamInfo<RoundaboutCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

} // namespace
