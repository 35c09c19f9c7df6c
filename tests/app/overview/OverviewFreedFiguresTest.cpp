#include "overview/OverviewView.h"

#include "agents/AgentsModel.h"
#include "archive/ArchivesModel.h"
#include "archive/DestinationsStore.h"
#include "cleanup/CacheRow.h"
#include "cleanup/ConfirmTrashSheet.h"
#include "cleanup/GlobalCachesView.h"
#include "cleanup/ItemRow.h"
#include "cleanup/ProjectDetailView.h"
#include "cleanup/ScanSession.h"
#include "docker/DockerModel.h"
#include "organize/OrganizeModel.h"
#include "overview/OverviewModel.h"
#include "overview/OverviewTile.h"
#include "services/ToastCenter.h"
#include "simulators/SimulatorsModel.h"
#include "widgets/LineLabel.h"

#include "base/ByteCountFormatter.h"
#include "footprint/DevToolFootprint.h"
#include "support/AllocatedBytes.h"
#include "support/GitRepoBuilder.h"
#include "support/TempHome.h"
#include "support/WidgetTesting.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace mossgate {

namespace {

using vellumtide::ByteCountFormatter::string;
using vellumtide::test::allocatedBytes;

bool settleFreed(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 20'000);
}

// What emptying the Trash would give back: the allocated bytes of each entry in it (folders too) whose
// every link is in it, once.
qint64 freedByEmptying(const QString& trashFiles)
{
    struct Seen {
        qint64 links = 0;
        qint64 bytes = 0;
        qint64 inTrash = 0;
    };
    QHash<QPair<quint64, quint64>, Seen> entries;
    QDirIterator found(trashFiles, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (found.hasNext()) {
        struct stat info { };
        if (::lstat(QFile::encodeName(found.next()).constData(), &info) != 0) continue;
        Seen& seen = entries[{ info.st_dev, info.st_ino }];
        // A folder's link count counts its subfolders: it has no other name.
        const qint64 links = S_ISDIR(info.st_mode) ? 1 : qint64(info.st_nlink);
        seen = { links, info.st_blocks * 512, seen.inTrash + 1 };
    }
    qint64 total = 0;
    for (const Seen& seen : entries)
        if (seen.inTrash >= seen.links) total += seen.bytes;
    return total;
}

// A pnpm user's home, scanned by the real engine: the synced repository `monorepo` ignores its
// node_modules, whose packages are hard links into the pnpm store of the home (lodash also from a copy
// elsewhere in the home), which holds a jar hard-linked from the Gradle caches and a script linked twice
// inside it. The npm cache holds only a note, so it is left alone.
class OverviewFreedFigures : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        home.writeFile(".local/share/pnpm/store/v3/files/00/react", QByteArray(600'000, 'r'));
        home.writeFile(".local/share/pnpm/store/v3/files/01/lodash", QByteArray(400'000, 'l'));
        home.writeFile(".local/share/pnpm/store/v3/files/02/unused", QByteArray(90'000, 'u'));
        home.writeFile(".gradle/caches/modules-2/files-2.1/guava.jar", QByteArray(300'000, 'g'));
        home.writeFile(".gradle/caches/modules-2/files-2.1/okio.jar", QByteArray(100'000, 'o'));
        home.writeFile(".npm/_cacache/notes.md", "mine\n");
        repo.write(".gitignore", "node_modules/\n").write("package.json", "{}\n").commit();
        repo.addBareRemote();
        repo.push();
        link(".local/share/pnpm/store/v3/files/00/react", repo.filePath("node_modules/.pnpm/react/index.js"));
        link(".local/share/pnpm/store/v3/files/01/lodash",
            repo.filePath("node_modules/.pnpm/lodash/index.js"));
        link(".local/share/pnpm/store/v3/files/01/lodash", home.filePath("Elsewhere/lodash.js"));
        link(".gradle/caches/modules-2/files-2.1/guava.jar", repo.filePath("node_modules/gradle/guava.jar"));
        repo.write("node_modules/.pnpm/tool/cli.js", QByteArray(50'000, 'c'));
        ASSERT_TRUE(QDir().mkpath(repo.filePath("node_modules/.bin")));
        ASSERT_EQ(::link(QFile::encodeName(repo.filePath("node_modules/.pnpm/tool/cli.js")).constData(),
                      QFile::encodeName(repo.filePath("node_modules/.bin/cli")).constData()),
            0);
        // pnpm's record, written after what it installed: its store and the package it hoisted to the top.
        repo.write("node_modules/.modules.yaml",
            "hoistedDependencies:\n  gradle@1.0.0:\n    gradle: public\nvirtualStoreDir: .pnpm\n"
            + QByteArray(120, '#'));

        session.startScan(repo.scratchPath());
        session.scanGlobalCaches();
        ASSERT_TRUE(settleFreed([this] { return !session.isScanning() && !session.isCacheScanning(); }));
    }

    void link(const QString& inHome, const QString& to) const
    {
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_EQ(
            ::link(QFile::encodeName(home.filePath(inHome)).constData(), QFile::encodeName(to).constData()),
            0);
    }

    qint64 bytesOf(const QString& inHome) const { return allocatedBytes(home.filePath(inHome)); }

    // What moving node_modules alone gives back: all of it, the script linked twice once, but the three
    // files linked from the store, the Gradle caches and ~/Elsewhere.
    qint64 modulesFreed() const
    {
        return vellumtide::test::diskBytes(repo.filePath("node_modules")) - bytesOf(storeFile("00/react"))
            - bytesOf(storeFile("01/lodash")) - bytesOf(".gradle/caches/modules-2/files-2.1/guava.jar");
    }
    static QString storeFile(const QString& name) { return ".local/share/pnpm/store/v3/files/" + name; }
    // What clearing the store alone gives back: not the packages node_modules and ~/Elsewhere link.
    qint64 storeFreed() const
    {
        return bytesOf(".local/share/pnpm/store/v3") - bytesOf(storeFile("00/react"))
            - bytesOf(storeFile("01/lodash"));
    }
    // What clearing the Gradle caches alone gives back: not the jar node_modules links.
    qint64 gradleFreed() const
    {
        return bytesOf(".gradle/caches/modules-2") - bytesOf(".gradle/caches/modules-2/files-2.1/guava.jar");
    }

    const vellumtide::Project& monorepo() const { return session.projects().constFirst(); }

    GlobalCacheItem cache(const QString& id) const
    {
        for (const GlobalCacheItem& cache : session.globalCaches())
            if (cache.id() == id) return cache;
        ADD_FAILURE() << "no cache " << qPrintable(id);
        return {};
    }

    vellumtide::test::TempHome home;
    vellumtide::test::GitRepoBuilder repo;
    ToastCenter toasts;
    ScanSession session { toasts };
    SimulatorsModel simulators { &toasts, {} };
    OrganizeModel organize { &toasts };
    ArchivesModel archives { &toasts };
    OverviewModel overview { home.path(),
        OverviewModel::Options { {}, &vellumtide::DevToolFootprint::measured } };
    DockerModel docker { &toasts, {}, DockerModelOptions { .service = { .candidates = QStringList {} } } };
    AgentsModel agents;
    DestinationsStore destinations;
};

TEST_F(OverviewFreedFigures, RowsSayWhatTheyFreeAndWhy)
{
    ASSERT_EQ(session.projects().size(), 1);
    ProjectDetailView page(session, agents, organize, destinations, monorepo());
    const ItemRow* modules = nullptr;
    for (const ItemRow* row : page.itemRows())
        if (row->item().name == "node_modules") modules = row;
    ASSERT_TRUE(modules);
    EXPECT_EQ(modules->sizeText(), string(allocatedBytes(repo.filePath("node_modules"))));
    EXPECT_EQ(modules->freedText(),
        "Frees " + string(modulesFreed())
            + ": 1 file is linked twice inside it and counted once; 3 stay linked from elsewhere");

    GlobalCachesView caches(session);
    QHash<QString, const CacheRow*> rows;
    for (const CacheRow* row : caches.rows())
        rows.insert(row->item().id(), row);
    ASSERT_EQ(rows.size(), 3);
    const CacheRow* store = rows.value("Library/pnpm/store");
    const CacheRow* gradle = rows.value(".gradle/caches");
    ASSERT_TRUE(store && gradle);
    EXPECT_EQ(store->sizeText(), string(bytesOf(".local/share/pnpm/store/v3")));
    EXPECT_EQ(store->freedText(), "Frees " + string(storeFreed()) + ": 2 files stay linked from elsewhere");
    EXPECT_EQ(gradle->freedText(), "Frees " + string(gradleFreed()) + ": 1 file stays linked from elsewhere");
    EXPECT_EQ(rows.value(".npm/_cacache")->sizeText(), QString());
    EXPECT_EQ(rows.value(".npm/_cacache")->freedText(), QString());
}

TEST_F(OverviewFreedFigures, TheTilesCountWhatEachButtonFreesAndNoLeftAloneCache)
{
    OverviewView page(session, simulators, organize, archives, overview, docker);
    QCoreApplication::processEvents();
    EXPECT_EQ(session.reclaimableBytes(monorepo().id), modulesFreed());
    EXPECT_EQ(test::child<OverviewTile>(page, "Project artifacts")->content().value, string(modulesFreed()));
    const OverviewTile::Content cachesTile = test::child<OverviewTile>(page, "Global caches")->content();
    EXPECT_EQ(cachesTile.value, string(storeFreed() + gradleFreed()));
    EXPECT_EQ(cachesTile.detail, "2 caches; their tools rebuild them when needed");
    EXPECT_EQ(session.totalCacheBytes(), storeFreed() + gradleFreed());
}

TEST_F(OverviewFreedFigures, TheSheetAndTheToastOfEverythingTickedSayWhatEmptyingTheTrashFrees)
{
    session.toggleCache(cache("Library/pnpm/store"));
    session.toggleCache(cache(".gradle/caches"));
    const TrashScope everything = TrashScope::everything();
    ASSERT_EQ(session.selectedItems(everything).size(), 1);
    ASSERT_EQ(session.selectedCaches(everything).size(), 2);
    // Everything of node_modules, the store and the Gradle caches goes but lodash, still linked from
    // ~/Elsewhere; react and guava.jar go with both their links.
    const qint64 expected = modulesFreed() + storeFreed() + bytesOf(storeFile("00/react"))
        + bytesOf(".gradle/caches/modules-2");
    EXPECT_EQ(session.selectedBytes(everything), expected);
    {
        ConfirmTrashSheet sheet(session, everything, nullptr);
        EXPECT_EQ(test::child<LineLabel>(sheet, "sheetTotalLabel")->text(), string(expected));
    }

    session.trash(everything);
    ASSERT_TRUE(settleFreed([this] { return !session.isTrashing(); }));
    ASSERT_TRUE(session.trashFailures().isEmpty());
    EXPECT_EQ(freedByEmptying(home.dataHome() + "/Trash/files"), expected);
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + string(expected));
}

} // namespace

} // namespace mossgate
