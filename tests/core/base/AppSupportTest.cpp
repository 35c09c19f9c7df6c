#include "base/AppSupport.h"

#include "support/EnvironmentOf.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellumtide;
using vellumtide::test::TempHome;

namespace {

// The places the folder was kept before: the specified one (elsewhere than macOS) and the earlier edition's.
const QString specified = "Library/Application Support/Mossgate Dadov";
const QString legacy = "Library/Application Support/MacVellumtide";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList supportEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct FolderCase {
    const char* name;
    QString home;
    QStringList environment; // NAME=value
    QString folder;
};

class AppSupportFolderRule : public testing::TestWithParam<FolderCase> { };

TEST_P(AppSupportFolderRule, NamesTheFolderWithoutTouchingTheDisk)
{
    const QProcessEnvironment environment = vellumtide::test::environmentOf(GetParam().environment);
    EXPECT_EQ(AppSupport::folder(GetParam().home, environment), GetParam().folder);
    EXPECT_FALSE(QFileInfo::exists("/Users/a"));
}

#ifdef Q_OS_MACOS
INSTANTIATE_TEST_SUITE_P(AppSupport, AppSupportFolderRule,
    testing::Values(
        FolderCase { "library", "/Users/a", {}, "/Users/a/Library/Application Support/Mossgate Dadov" },
        FolderCase { "trailing slash, data home ignored", "/Users/a/",
            { "HOME=/Users/a", "XDG_DATA_HOME=/d" }, "/Users/a/Library/Application Support/Mossgate Dadov" }),
    [](const auto& info) { return test::caseName(info.param.name); });
#else
INSTANTIATE_TEST_SUITE_P(AppSupport, AppSupportFolderRule,
    testing::Values(FolderCase { "default data home", "/Users/a", { "HOME=/Users/a" },
                        "/Users/a/.local/share/mossgate-dadov" },
        FolderCase { "data home of the account", "/Users/a/", { "HOME=/Users/a", "XDG_DATA_HOME=/d/share/" },
            "/d/share/mossgate-dadov" },
        FolderCase { "relative data home ignored", "/Users/a", { "HOME=/Users/a", "XDG_DATA_HOME=share" },
            "/Users/a/.local/share/mossgate-dadov" },
        FolderCase { "another home keeps to itself", "/Users/b", { "HOME=/Users/a", "XDG_DATA_HOME=/d" },
            "/Users/b/.local/share/mossgate-dadov" },
        FolderCase { "no home in the environment", "/Users/a", { "XDG_DATA_HOME=/d" },
            "/Users/a/.local/share/mossgate-dadov" }),
    [](const auto& info) { return test::caseName(info.param.name); });
#endif

// A stored support folder in an earlier place of a temporary home.
class AppSupportFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        fill(earlier);
    }

    void fill(const QString& place) const
    {
        home.writeFile(place + "/archive-catalog.json", "[1]");
        home.writeFile(place + "/.hidden", "h");
        home.writeFile(place + "/journal/2024.json", "{}");
        home.makeSymlink(place + "/latest", "journal/2024.json");
    }

    QString current() const { return AppSupport::folder(home.path()); }
    QString relativeCurrent() const { return current().mid(home.path().size() + 1); }

    void expectCopied() const
    {
        EXPECT_EQ(contents(current() + "/archive-catalog.json"), "[1]");
        EXPECT_EQ(contents(current() + "/.hidden"), "h");
        EXPECT_EQ(contents(current() + "/journal/2024.json"), "{}");
        EXPECT_EQ(QFileInfo(current() + "/latest").symLinkTarget(), current() + "/journal/2024.json");
        EXPECT_EQ(contents(home.filePath(earlier + "/archive-catalog.json")), "[1]")
            << "the earlier folder stays";
        for (const QString& entry : supportEntries(current()))
            EXPECT_FALSE(entry.endsWith(".migrating")) << "no staging copy is left: " << entry.toStdString();
    }

    // Told once, naming both folders.
    void expectToldToRemove(const AppSupport::Migration& migration) const
    {
        EXPECT_EQ(migration.failure, std::nullopt);
        ASSERT_TRUE(migration.notice);
        EXPECT_TRUE(migration.notice->contains(home.filePath(earlier))) << migration.notice->toStdString();
        EXPECT_TRUE(migration.notice->contains(current()));
        EXPECT_TRUE(migration.notice->contains("you may remove that folder"));
    }

    TempHome home;
    QString earlier = AppSupport::earlierFolders(home.path()).constFirst().mid(home.path().size() + 1);
};

TEST_F(AppSupportFolderTest, CopiesTheEarlierFolderOnceAndSaysSoUntilTheNoticeIsDismissed)
{
    const AppSupport::Migration first = AppSupport::migrateFolder(home.path());
    expectToldToRemove(first);
    expectCopied();
    home.writeFile(earlier + "/archive-catalog.json", "[2]");
    home.writeFile(earlier + "/organize-journal.json", "[]");
    EXPECT_EQ(AppSupport::migrateFolder(home.path()), first) << "copied once, said until it is read";
    AppSupport::dismissNotice(home.path());
    EXPECT_EQ(AppSupport::migrateFolder(home.path()), AppSupport::Migration {});
    EXPECT_EQ(contents(current() + "/archive-catalog.json"), "[1]");
    EXPECT_FALSE(QFileInfo::exists(current() + "/organize-journal.json"));
}

#ifndef Q_OS_MACOS
TEST_F(AppSupportFolderTest, OnLinuxTheFolderMovesToTheDataHomeOutOfTheLibrary)
{
    EXPECT_EQ(earlier, specified);
    EXPECT_EQ(current(), home.dataHome() + "/mossgate-dadov");
    home.writeFile(legacy + "/archive-catalog.json", "[\"earlier edition\"]");
    expectToldToRemove(AppSupport::migrateFolder(home.path()));
    expectCopied();
}

TEST_F(AppSupportFolderTest, FollowsADataHomeOutsideTheHome)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path() + "/deep/share"));
    EXPECT_TRUE(AppSupport::migrateFolder(home.path()).notice);
    EXPECT_EQ(contents(data.path() + "/deep/share/mossgate-dadov/archive-catalog.json"), "[1]");
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/mossgate-dadov"));
    qputenv("XDG_DATA_HOME", saved);
}

// A folder on a full disk: the copy fails in words, and the next start, with room again, finishes it.
TEST_F(AppSupportFolderTest, ACopyOnAFullDiskIsSaidInWordsAndFinishedAtTheNextStart)
{
    test::FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(disk.path()));
    const QString folder = disk.filePath("mossgate-dadov");
    ASSERT_TRUE(disk.fill());

    const AppSupport::Migration failed = AppSupport::migrateFolder(home.path());

    EXPECT_EQ(failed.notice, std::nullopt);
    ASSERT_TRUE(failed.failure);
    EXPECT_TRUE(failed.failure->contains(home.filePath(earlier))) << failed.failure->toStdString();
    EXPECT_TRUE(failed.failure->contains("archive-catalog.json: No space left on device"));
    EXPECT_TRUE(failed.failure->contains("tried again at the next start"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/archive-catalog.json"));
    // The window's first archive makes a store of its own: it stays, and the others still come.
    ASSERT_TRUE(QDir().mkpath(folder + "/journal"));

    disk.release();
    const AppSupport::Migration finished = AppSupport::migrateFolder(home.path());
    qputenv("XDG_DATA_HOME", saved);

    EXPECT_EQ(finished.failure, std::nullopt);
    EXPECT_TRUE(finished.notice);
    EXPECT_EQ(contents(folder + "/archive-catalog.json"), "[1]");
    EXPECT_EQ(contents(folder + "/.hidden"), "h");
    EXPECT_EQ(contents(folder + "/journal/2024.json"), "{}") << "a folder made meanwhile is filled";
}
#endif

// What the current folder holds already is never replaced: the earlier entry joins it, or stands beside
// it when the two differ, and then the earlier folder is not said to be removable.
struct HeldCase {
    const char* name;
    std::function<void(const TempHome&, const QString& current)> arrange;
    QStringList keptBeside; // relative to the current folder
    std::function<void(const QString& current)> expectHeld; // what was there before is still there
};

class AppSupportHeldTest : public AppSupportFolderTest, public testing::WithParamInterface<HeldCase> { };

TEST_P(AppSupportHeldTest, TheCurrentFolderKeepsWhatItHeldAndGainsTheRest)
{
    GetParam().arrange(home, relativeCurrent());

    const AppSupport::Migration migration = AppSupport::migrateFolder(home.path());

    EXPECT_EQ(migration.failure, std::nullopt);
    ASSERT_TRUE(migration.notice);
    GetParam().expectHeld(current());
    QStringList beside;
    for (const QString& name : GetParam().keptBeside) {
        beside.append(current() + "/" + name);
        EXPECT_TRUE(migration.notice->contains(current() + "/" + name)) << migration.notice->toStdString();
    }
    if (beside.isEmpty()) {
        expectToldToRemove(migration);
        expectCopied();
        return;
    }
    EXPECT_FALSE(migration.notice->contains("you may remove")) << migration.notice->toStdString();
    EXPECT_TRUE(migration.notice->contains("Keep the old folder until you have looked at them"));
    EXPECT_EQ(contents(current() + "/.hidden"), "h");
}

INSTANTIATE_TEST_SUITE_P(AppSupport, AppSupportHeldTest,
    testing::Values(
        HeldCase { "a store of its own beside the earlier ones",
            [](const TempHome& home, const QString& current) {
                home.writeFile(current + "/own.json", "mine");
            },
            {}, [](const QString& current) { EXPECT_EQ(contents(current + "/own.json"), "mine"); } },
        HeldCase { "the same file already",
            [](const TempHome& home, const QString& current) {
                home.writeFile(current + "/archive-catalog.json", "[1]");
            },
            {}, [](const QString&) {} },
        HeldCase { "a folder of its own of the same name",
            [](const TempHome& home, const QString& current) {
                home.writeFile(current + "/journal/2025.json", "[]");
            },
            {}, [](const QString& current) { EXPECT_EQ(contents(current + "/journal/2025.json"), "[]"); } },
        // A socket an earlier instance left holds nothing to carry over.
        HeldCase { "a socket left in the earlier folder",
            [](const TempHome& home, const QString&) {
                const QString earlierFolder = AppSupport::earlierFolders(home.path()).constFirst();
                ASSERT_TRUE(QDir().mkpath(earlierFolder + "/instance"));
                ASSERT_EQ(QProcess::execute("/usr/bin/python3",
                              { "-c", "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])",
                                  earlierFolder + "/instance/s" }),
                    0);
            },
            {}, [](const QString&) {} },
        HeldCase { "a different file of the same name",
            [](const TempHome& home, const QString& current) {
                home.writeFile(current + "/archive-catalog.json", "[\"made here\"]");
            },
            { "archive-catalog.json.from-earlier-folder" },
            [](const QString& current) {
                EXPECT_EQ(contents(current + "/archive-catalog.json"), "[\"made here\"]");
                EXPECT_EQ(contents(current + "/archive-catalog.json.from-earlier-folder"), "[1]");
            } },
        HeldCase { "a different file in a folder of the same name, and a name beside it taken",
            [](const TempHome& home, const QString& current) {
                home.writeFile(current + "/journal/2024.json", "{\"own\": 1}");
                home.writeFile(current + "/journal/2024.json.from-earlier-folder", "other");
            },
            { "journal/2024.json.from-earlier-folder-2" },
            [](const QString& current) {
                EXPECT_EQ(contents(current + "/journal/2024.json"), "{\"own\": 1}");
                EXPECT_EQ(contents(current + "/journal/2024.json.from-earlier-folder"), "other");
                EXPECT_EQ(contents(current + "/journal/2024.json.from-earlier-folder-2"), "{}");
            } },
        HeldCase { "a link of the same name pointing elsewhere",
            [](const TempHome& home, const QString& current) {
                home.makeSymlink(current + "/latest", "elsewhere");
            },
            { "latest.from-earlier-folder" },
            [](const QString& current) {
                EXPECT_EQ(QFileInfo(current + "/latest").symLinkTarget(), current + "/elsewhere");
                EXPECT_EQ(QFileInfo(current + "/latest.from-earlier-folder").symLinkTarget(),
                    current + "/journal/2024.json");
            } },
        HeldCase { "a file where the earlier folder has a folder",
            [](const TempHome& home, const QString& current) {
                home.writeFile(current + "/journal", "file");
            },
            { "journal.from-earlier-folder" },
            [](const QString& current) {
                EXPECT_EQ(contents(current + "/journal"), "file");
                EXPECT_EQ(contents(current + "/journal.from-earlier-folder/2024.json"), "{}");
            } }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST_F(AppSupportFolderTest, AnEmptyCurrentFolderIsFilled)
{
    ASSERT_TRUE(QDir().mkpath(current()));
    expectToldToRemove(AppSupport::migrateFolder(home.path()));
    expectCopied();
}

TEST_F(AppSupportFolderTest, ALinkedEarlierFolderIsCopiedAsItsContents)
{
    const QString elsewhere = home.makeDir("elsewhere") + "/support";
    ASSERT_TRUE(QDir().rename(home.filePath(earlier), elsewhere));
    home.makeSymlink(earlier, elsewhere);

    expectToldToRemove(AppSupport::migrateFolder(home.path()));

    EXPECT_FALSE(QFileInfo(current()).isSymLink());
    EXPECT_TRUE(QFileInfo(current()).isDir());
    EXPECT_EQ(contents(current() + "/archive-catalog.json"), "[1]");
    EXPECT_EQ(contents(current() + "/journal/2024.json"), "{}");
    EXPECT_FALSE(QFileInfo(current() + "/journal").isSymLink());
}

// Removing the earlier folder would remove the data itself when it is the same folder reached two ways.
TEST_F(AppSupportFolderTest, AnEarlierFolderThatIsTheCurrentOneIsNeitherCopiedNorToldToGo)
{
    QDir().mkpath(QFileInfo(current()).path());
    ASSERT_TRUE(QFile::link(home.filePath(earlier), current()));
    EXPECT_EQ(AppSupport::migrateFolder(home.path()), AppSupport::Migration {});
    EXPECT_EQ(supportEntries(home.filePath(earlier)).size(), 4);
}

TEST(AppSupportFolderWithoutEarlierTest, DoesNothingWithoutAnEarlierFolder)
{
    TempHome home;
    const QStringList before = supportEntries(home.path());
    EXPECT_EQ(AppSupport::migrateFolder(home.path()), AppSupport::Migration {});
    EXPECT_FALSE(QFileInfo::exists(AppSupport::folder(home.path())));
    EXPECT_EQ(supportEntries(home.path()), before);
}

TEST_F(AppSupportFolderTest, AStoreCutShortByAnEarlierStartIsCopiedAnew)
{
    home.writeFile(relativeCurrent() + "/.archive-catalog.json.migrating", "[");
    home.writeFile(relativeCurrent() + "/.journal.migrating/stale", "x");
    expectToldToRemove(AppSupport::migrateFolder(home.path()));
    expectCopied();
    EXPECT_FALSE(QFileInfo::exists(current() + "/journal/stale"));
}

TEST_F(AppSupportFolderTest, AStoreThatCannotBeCopiedIsNamedAndTriedAgainAtTheNextStart)
{
    // A named pipe cannot be copied: that store fails part-way, the others are copied.
    const QString pipe = home.filePath(earlier + "/journal/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const AppSupport::Migration failed = AppSupport::migrateFolder(home.path());
    ASSERT_TRUE(failed.failure);
    EXPECT_TRUE(failed.failure->contains("(journal: ")) << failed.failure->toStdString();
    EXPECT_EQ(failed.notice, std::nullopt);
    EXPECT_EQ(contents(current() + "/archive-catalog.json"), "[1]");
    EXPECT_FALSE(QFileInfo::exists(current() + "/journal"));
    // The window works on what was carried over: what it changes there stays changed.
    home.writeFile(relativeCurrent() + "/archive-catalog.json", "[]");

    ASSERT_TRUE(QFile::remove(pipe));
    expectToldToRemove(AppSupport::migrateFolder(home.path()));
    EXPECT_EQ(contents(current() + "/journal/2024.json"), "{}");
    EXPECT_EQ(contents(current() + "/archive-catalog.json"), "[]") << "carried over once, not again";
    EXPECT_FALSE(QFileInfo::exists(current() + "/archive-catalog.json.from-earlier-folder"));
}

// The warning names what the window lacks only for the stores that were not carried over.
TEST_F(AppSupportFolderTest, APartCopyNamesOnlyWhatIsNotShown)
{
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(home.filePath(earlier + "/organize-journal.json")).constData(), 0600), 0);
    const auto unused
        = [](const QString&, const QString&, RecordMerge::Mode) { return RecordMerge::Outcome::whole; };
    const QList<AppSupport::MergedStore> stores { { "archive-catalog.json", "archived projects", unused },
        { "organize-journal.json", "Organize runs", unused } };

    const AppSupport::Migration failed = AppSupport::migrateFolder(home.path(), stores);

    ASSERT_TRUE(failed.failure);
    EXPECT_TRUE(failed.failure->contains("Until it can, the Organize runs it kept there are not shown."))
        << failed.failure->toStdString();
    EXPECT_FALSE(failed.failure->contains("archived projects"));
    EXPECT_EQ(contents(current() + "/archive-catalog.json"), "[1]");
}

TEST_F(AppSupportFolderTest, ASecondProgramWaitsForTheFirstCopyAndFindsItDone)
{
    // The first program is mid-copy: it holds the lock, and its copy lands while the second one waits.
    const QString parent = QFileInfo(current()).path();
    ASSERT_TRUE(QDir().mkpath(parent));
    const int first = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(first, 0);
    ASSERT_EQ(::flock(first, LOCK_EX), 0);
    std::atomic<bool> done = false;
    AppSupport::Migration second;
    std::thread starting([&] {
        second = AppSupport::migrateFolder(home.path());
        done = true;
    });
    QThread::msleep(200);
    EXPECT_FALSE(done) << "the second program waits for the lock";
    home.writeFile(relativeCurrent() + "/archive-catalog.json", "[\"first\"]");
    home.writeFile(relativeCurrent() + "/copied-from-earlier-folder.json", "{}");
    ::close(first);
    starting.join();
    EXPECT_EQ(second, AppSupport::Migration {});
    EXPECT_EQ(contents(current() + "/archive-catalog.json"), "[\"first\"]");
    EXPECT_EQ(supportEntries(parent), QStringList { QFileInfo(current()).fileName() });
}

class AppSupportDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        auto earlier = UserDefaults::domain(AppSupport::legacyBundleIdentifier);
        earlier->setValue("projectsRoot", "/Users/a/code");
        earlier->setValue("scan/depth", 7);
    }

    TempHome home;
};

TEST_F(AppSupportDefaultsTest, CopiesTheEarlierDomainIntoAnEmptyOne)
{
    UserDefaults::domain(AppSupport::bundleIdentifier)->sync(); // exists, holds nothing
    EXPECT_TRUE(AppSupport::migrateDefaults());
    const auto now = UserDefaults::domain(AppSupport::bundleIdentifier);
    EXPECT_EQ(now->value("projectsRoot").toString(), "/Users/a/code");
    EXPECT_EQ(now->value("scan/depth").toInt(), 7);
    EXPECT_EQ(UserDefaults::domain(AppSupport::legacyBundleIdentifier)->allKeys().size(), 2);
}

TEST_F(AppSupportDefaultsTest, KeepsACurrentDomainThatHoldsAKey)
{
    UserDefaults::domain(AppSupport::bundleIdentifier)->setValue("appearance", "dark");
    EXPECT_FALSE(AppSupport::migrateDefaults());
    EXPECT_EQ(UserDefaults::domain(AppSupport::bundleIdentifier)->allKeys(), QStringList { "appearance" });
}

TEST(AppSupportDefaultsWithoutLegacyTest, DoesNothingWithoutEarlierSettings)
{
    TempHome home;
    EXPECT_FALSE(AppSupport::migrateDefaults());
    EXPECT_TRUE(UserDefaults::domain(AppSupport::bundleIdentifier)->allKeys().isEmpty());
}

} // namespace
