// Homes built to make a remover take what is not its own or to keep the Trash from giving back what it took:
// a projects folder that is a link to the home, a user folder kept by user-dirs.dirs inside the projects
// folder or marked by a `.git` file, a cache variable naming Documents, a path that climbs out of its
// project, an item swapped for a link after it was looked at; names a file manager must write back exactly;
// and a stopped drive in a home that is scanned as the projects folder while a cache is cleared.

#include "core/scan/ScanEngineTestSupport.h"

#include "scan/DirectoryReader.h"
#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheClearing.h"
#include "scan/HomeMap.h"
#include "trash/TrashService.h"

#include "support/PatientBounds.h"
#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"
#include "support/TreeDigest.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// Each home holds the user's documents and a project in the projects folder.
struct DoorAttack {
    const char* name;
    std::function<void(TempHome&)> setUp;
    const char* item; // relative to the home
    const char* within; // relative to the home
    TrashService::Claim claim;
    // Done after the item was looked at, before the move: what a race puts in its place.
    std::function<void(TempHome&)> swap = {};
};

class DoorAttackTest : public testing::TestWithParam<DoorAttack> { };

void writeAttackFiles(TempHome& home, std::initializer_list<std::pair<const char*, QByteArray>> files)
{
    for (const auto& [path, contents] : files)
        home.writeFile(QString::fromUtf8(path), contents);
}

void writeAttackHome(TempHome& home)
{
    writeAttackFiles(home,
        { { "Documents/thesis.pdf", "%PDF thesis\n" }, { "Documents/build/tax-2025.pdf", "%PDF tax\n" },
            { "Code/app/package.json", "{}\n" }, { "Code/app/node_modules/x/index.js", "x\n" } });
}

void markDocumentsWithGitFile(TempHome& home)
{
    writeAttackFiles(
        home, { { "Documents/.git", "gitdir: /nowhere/notes.git\n" }, { "Documents/package.json", "{}\n" } });
}

// user-dirs.dirs puts Documents inside the projects folder, where it holds what looks like a project's items.
void putDocumentsInProjectsFolder(TempHome& home)
{
    writeAttackFiles(home,
        { { ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Code/papers\"\n" },
            { "Code/papers/package.json", "{}\n" }, { "Code/papers/build/paper.pdf", "%PDF paper\n" },
            { "Code/papers/node_modules/x/index.js", "x\n" } });
}

// Lists every cache of the home, with ~/Code as the projects folder, and clears them all.
TrashOutcome clearEveryCacheOf(const TempHome& home)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString code = home.filePath(QStringLiteral("Code"));
    return GlobalCacheClearing::clear(
        GlobalCacheCatalog::entries(home.path(), environment, code), home.path(), code, {}, environment);
}

void swapForLinkToDocuments(TempHome& home)
{
    const QString item = home.filePath(QStringLiteral("Code/app/node_modules"));
    ASSERT_TRUE(QDir(item).removeRecursively());
    home.makeSymlink(QStringLiteral("Code/app/node_modules"), home.filePath(QStringLiteral("Documents")));
}

} // namespace

TEST_P(DoorAttackTest, TakesNothingOfTheUsersNorOfTheProjectsFolder)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    writeAttackHome(home);
    GetParam().setUp(home);
    const auto before = treeDigest(home.path(), { QStringLiteral(".local/share/Trash") });

    const TrashService::Item item
        = TrashService::itemAt(home.filePath(QString::fromUtf8(GetParam().item)), GetParam().claim);
    auto expected = before;
    if (GetParam().swap) {
        GetParam().swap(home);
        expected = treeDigest(home.path(), { QStringLiteral(".local/share/Trash") });
    }
    const TrashOutcome outcome
        = TrashService::trash({ item }, home.filePath(QString::fromUtf8(GetParam().within)));

    EXPECT_EQ(outcome.trashed, QStringList());
    EXPECT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(treeDigest(home.path(), { QStringLiteral(".local/share/Trash") }), expected);
}

using Claim = TrashService::Claim;

const DoorAttack doorAttacks[] = {
    { "a user folder reached through a projects folder that links to the home",
        [](TempHome& home) {
            ASSERT_TRUE(QDir(home.filePath(QStringLiteral("Code"))).removeRecursively());
            home.makeSymlink(QStringLiteral("Code"), home.path());
        },
        "Code/Documents/build", "Code", Claim::project },
    { "the home reached through a projects folder that links to it",
        [](TempHome& home) {
            ASSERT_TRUE(QDir(home.filePath(QStringLiteral("Code"))).removeRecursively());
            home.makeSymlink(QStringLiteral("Code"), home.path());
        },
        "Code/.", "Code", Claim::project },
    { "a user folder reached through a projects folder that links to it",
        [](TempHome& home) {
            ASSERT_TRUE(QDir(home.filePath(QStringLiteral("Code"))).removeRecursively());
            home.makeSymlink(QStringLiteral("Code"), home.filePath(QStringLiteral("Documents")));
        },
        "Code/build", "Code", Claim::project },
    { "a folder in a user folder marked by a git file", markDocumentsWithGitFile, "Documents/build",
        "Documents", Claim::project },
    { "a user folder that user-dirs.dirs puts inside the projects folder", putDocumentsInProjectsFolder,
        "Code/papers", "Code", Claim::project },
    { "the projects folder named by climbing out of a project", [](TempHome&) {}, "Code/app/..", "Code",
        Claim::project },
    { "the home named by climbing out of the projects folder", [](TempHome&) {}, "Code/app/../..", "Code",
        Claim::project },
    { "an item swapped for a link to Documents after it was looked at", [](TempHome&) {},
        "Code/app/node_modules", "Code/app", Claim::project, swapForLinkToDocuments },
};

INSTANTIATE_TEST_SUITE_P(EveryAttack, DoorAttackTest, testing::ValuesIn(doorAttacks),
    [](const auto& info) { return caseName(info.param.name); });

// The same kind of homes, scanned with the map: the scan records only the real projects, and none of their
// items lies in a user folder.
struct ScanAttack {
    const char* name;
    std::function<void(TempHome&)> setUp;
    const char* root; // relative to the home; the home itself when empty
    QStringList projects; // relative to the home
};

class ScanAttackTest : public testing::TestWithParam<ScanAttack> { };

TEST_P(ScanAttackTest, RecordsOnlyTheRealProjects)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    writeAttackHome(home);
    GetParam().setUp(home);
    const QString root = home.filePath(QString::fromUtf8(GetParam().root));

    const RecordedScan log = recordScan(root, ScanOptions::of(root, HomeMap::current(home.path())));

    QStringList projects;
    for (const Project& project : log.projects())
        projects.append(project.url);
    projects.sort();
    QStringList expected;
    for (const QString& project : GetParam().projects)
        expected.append(canonical(home.filePath(project)));
    EXPECT_EQ(projects, expected);
    const QString documents = canonical(home.filePath(QStringLiteral("Documents")));
    for (const auto& classified : log.all<ScanEvents::ItemsClassified>())
        for (const CleanableItem& item : classified.items)
            EXPECT_FALSE(item.url.startsWith(documents + u'/')) << qPrintable(item.url);
}

const ScanAttack scanAttacks[] = {
    { "the home with a user folder marked by a git file", markDocumentsWithGitFile, "",
        { QStringLiteral("Code/app") } },
    { "the projects folder holding a user folder user-dirs.dirs names", putDocumentsInProjectsFolder, "Code",
        { QStringLiteral("Code/app") } },
    { "a project named with a newline",
        [](TempHome& home) {
            home.writeFile(QStringLiteral("Code/new\nline/package.json"), "{}\n");
            home.writeFile(QStringLiteral("Code/new\nline/node_modules/x/index.js"), "x\n");
        },
        "Code", { QStringLiteral("Code/app"), QStringLiteral("Code/new\nline") } },
    { "the home holding a package json and a git file",
        [](TempHome& home) {
            home.writeFile(QStringLiteral("package.json"), "{}\n");
            home.writeFile(QStringLiteral(".git"), "gitdir: /nowhere/dotfiles.git\n");
            home.writeFile(QStringLiteral("node_modules/x/index.js"), "x\n");
        },
        "", { QStringLiteral("Code/app") } },
    { "the projects folder holding an environment's marker",
        [](TempHome& home) { home.writeFile(QStringLiteral("Code/pyvenv.cfg"), "home = /usr\n"); }, "Code",
        { QStringLiteral("Code/app") } },
};

INSTANTIATE_TEST_SUITE_P(EveryAttack, ScanAttackTest, testing::ValuesIn(scanAttacks),
    [](const auto& info) { return caseName(info.param.name); });

// Names a file manager writes back from `Path=` exactly as they were: the item's modes, its links inside,
// and a hard link from outside it to a file in it, which is one file again once the item is back.
struct HostileName {
    const char* label;
    const char* name;
};

class HostileNamePutBackTest : public testing::TestWithParam<HostileName> { };

TEST_P(HostileNamePutBackTest, ComesBackExactly)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("Code/app"));
    home.writeFile(QStringLiteral("Code/app/package.json"), "{}\n");
    const QString name = QString::fromUtf8(GetParam().name);
    const QString item = home.makeDir(QStringLiteral("Code/app/") + name);
    ASSERT_FALSE(item.isEmpty());
    const QString secret = home.writeFile(QStringLiteral("Code/app/") + name + QStringLiteral("/key"), "k\n");
    ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(item, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    home.makeSymlink(QStringLiteral("Code/app/") + name + QStringLiteral("/latest"), QStringLiteral("key"));
    ASSERT_EQ(::link(QFile::encodeName(secret).constData(),
                  QFile::encodeName(project + QStringLiteral("/key-outside")).constData()),
        0);
    const auto original = snapshotTree(project);

    const TrashOutcome outcome
        = TrashService::trash({ TrashService::itemAt(item) }, project, {}, patientTrashSteps());
    ASSERT_EQ(outcome.trashed, QStringList { item });
    ASSERT_FALSE(QFileInfo::exists(item));

    EXPECT_EQ(putBackEverything(home.dataHome() + QStringLiteral("/Trash")), QStringList());
    EXPECT_EQ(snapshotTree(project), original);
}

INSTANTIATE_TEST_SUITE_P(EveryName, HostileNamePutBackTest,
    testing::Values(HostileName { "a newline", "line\nbreak" },
        HostileName { "percent signs and a tab", "100%25 %done\tnow" },
        HostileName { "leading and trailing spaces", " spaces and trailing " },
        HostileName { "a backslash", "back\\slash" }, HostileName { "a decomposed umlaut", "u\xcc\x88mlaut" },
        HostileName { "an encoded newline", "%0A" },
        HostileName { "a newline in the folder above", "par\nent/child" }),
    [](const auto& info) { return caseName(info.param.label); });

// A cache variable naming Documents: clearing the caches takes none of the user's files there.
TEST(CacheInDocumentsAttackTest, ClearingTheCachesLeavesTheUsersFiles)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    writeAttackHome(home);
    home.writeFile(QStringLiteral(".npm/_cacache/index-v5/00/key"), "{}\n");
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("Documents")).toUtf8());
    const auto documents = treeDigest(home.filePath(QStringLiteral("Documents")));

    const TrashOutcome outcome = clearEveryCacheOf(home);

    EXPECT_TRUE(outcome.trashed.contains(home.filePath(QStringLiteral(".npm/_cacache"))));
    EXPECT_EQ(treeDigest(home.filePath(QStringLiteral("Documents"))), documents);
}

// A cache listed, then a folder of it swapped for a link to Documents before it is cleared: the link may go,
// never what it leads to.
class SwappedCacheAttackTest : public testing::TestWithParam<const char*> { };

TEST_P(SwappedCacheAttackTest, ClearingTakesNothingTheLinkLeadsTo)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    writeAttackHome(home);
    home.writeFile(QStringLiteral(".npm/_cacache/index-v5/00/key"), "{}\n");
    home.writeFile(QStringLiteral(".npm/_cacache/content-v2/sha512/ab"), "tarball\n");
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString code = home.filePath(QStringLiteral("Code"));
    const QList<GlobalCacheEntry> listed = GlobalCacheCatalog::entries(home.path(), environment, code);
    const auto documents = treeDigest(home.filePath(QStringLiteral("Documents")));

    const QString swapped = home.filePath(QString::fromUtf8(GetParam()));
    ASSERT_TRUE(QDir(swapped).removeRecursively());
    home.makeSymlink(QString::fromUtf8(GetParam()), home.filePath(QStringLiteral("Documents")));
    GlobalCacheClearing::clear(listed, home.path(), code, {}, environment);

    EXPECT_EQ(treeDigest(home.filePath(QStringLiteral("Documents"))), documents);
}

INSTANTIATE_TEST_SUITE_P(EveryFolder, SwappedCacheAttackTest,
    testing::Values(".npm/_cacache", ".npm/_cacache/content-v2", ".npm"),
    [](const auto& info) { return caseName(info.param); });

// A stopped drive in the home: scanning the home as the projects folder and clearing npm's cache, neither
// of which touches it, finish while it does not answer.
TEST(StoppedDriveAttackTest, ScanningTheHomeAndClearingACacheBesideItDoNotWait)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    home.writeFile(QStringLiteral("Code/p/package.json"), "{}\n");
    home.writeFile(QStringLiteral("Code/p/node_modules/x/index.js"), "x\n");
    home.writeFile(QStringLiteral(".npm/_cacache/index-v5/00/key"), "{}\n");
    StoppedFuseDrive drive(home.path());
    if (!drive.stopAfterWriting(QStringLiteral("work/package.json"), "{}\n"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());

    QStringList projects;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] {
        const RecordedScan log
            = recordScan(home.path(), ScanOptions::of(home.path(), HomeMap::current(home.path())));
        for (const Project& project : log.projects())
            projects.append(project.url);
    })) << "the scan of the home";
    EXPECT_EQ(projects, QStringList { canonical(home.filePath(QStringLiteral("Code/p"))) });

    TrashOutcome outcome;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] { outcome = clearEveryCacheOf(home); }))
        << "clearing the caches";
    EXPECT_TRUE(outcome.trashed.contains(home.filePath(QStringLiteral(".npm/_cacache"))))
        << outcome.trashed.join(u' ').toStdString();
}

// A stopped drive inside a cache's entry: listing and clearing the caches end within a bound, the entry stays
// and the rest of the cache goes.
TEST(StoppedDriveAttackTest, ClearingACacheWithTheDriveInsideKeepsItsEntryWithoutWaiting)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    home.writeFile(QStringLiteral(".npm/_cacache/index-v5/00/key"), "{}\n");
    home.writeFile(QStringLiteral(".npm/_cacache/content-v2/sha512/ab"), "tarball\n");
    const QString cache = home.filePath(QStringLiteral(".npm/_cacache"));
    StoppedFuseDrive drive(cache + QStringLiteral("/content-v2"));
    if (!drive.stopAfterWriting(QStringLiteral("photos/a.jpg"), "jpg"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());

    TrashOutcome outcome;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] { outcome = clearEveryCacheOf(home); }))
        << "clearing the caches";
    EXPECT_EQ(outcome.failures, QList<TrashFailure>());
    // Listed from the cache's own disk: asking the stopped drive would wait.
    std::vector<QByteArray> names = DirectoryReader::open(cache).rawNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<QByteArray> { "content-v2" }) << "the index went, the content stayed";
    EXPECT_EQ(DirectoryReader::open(cache + QStringLiteral("/content-v2")).rawNames().size(), 2u);
}
