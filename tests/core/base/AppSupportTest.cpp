#include "base/AppSupport.h"

#include "support/EnvironmentOf.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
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
    QString staging() const
    {
        return QFileInfo(current()).path() + "/." + QFileInfo(current()).fileName() + ".migrating";
    }

    void expectCopied() const
    {
        EXPECT_EQ(contents(current() + "/archive-catalog.json"), "[1]");
        EXPECT_EQ(contents(current() + "/.hidden"), "h");
        EXPECT_EQ(contents(current() + "/journal/2024.json"), "{}");
        EXPECT_EQ(QFileInfo(current() + "/latest").symLinkTarget(), current() + "/journal/2024.json");
        EXPECT_EQ(contents(home.filePath(earlier + "/archive-catalog.json")), "[1]")
            << "the earlier folder stays";
        EXPECT_FALSE(QFileInfo::exists(staging())) << "no staging folder is left beside it";
    }

    TempHome home;
    QString earlier = AppSupport::earlierFolders(home.path()).constFirst().mid(home.path().size() + 1);
};

TEST_F(AppSupportFolderTest, CopiesTheEarlierFolderWhenTheCurrentOneIsMissing)
{
    EXPECT_TRUE(AppSupport::migrateFolder(home.path()));
    expectCopied();
    home.writeFile(earlier + "/archive-catalog.json", "[2]");
    EXPECT_FALSE(AppSupport::migrateFolder(home.path())) << "copied once only";
    EXPECT_EQ(contents(current() + "/archive-catalog.json"), "[1]");
}

#ifndef Q_OS_MACOS
TEST_F(AppSupportFolderTest, OnLinuxTheFolderMovesToTheDataHomeOutOfTheLibrary)
{
    EXPECT_EQ(earlier, specified);
    EXPECT_EQ(current(), home.dataHome() + "/mossgate-dadov");
    home.writeFile(legacy + "/archive-catalog.json", "[\"earlier edition\"]");
    EXPECT_TRUE(AppSupport::migrateFolder(home.path()));
    expectCopied();
}

TEST_F(AppSupportFolderTest, FollowsADataHomeOutsideTheHome)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path() + "/deep/share"));
    EXPECT_TRUE(AppSupport::migrateFolder(home.path()));
    EXPECT_EQ(contents(data.path() + "/deep/share/mossgate-dadov/archive-catalog.json"), "[1]");
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/mossgate-dadov"));
    qputenv("XDG_DATA_HOME", saved);
}
#endif

TEST_F(AppSupportFolderTest, LeavesAnExistingCurrentFolderAlone)
{
    home.writeFile(current().mid(home.path().size() + 1) + "/own.json", "mine");
    EXPECT_FALSE(AppSupport::migrateFolder(home.path()));
    EXPECT_EQ(supportEntries(current()), QStringList { "own.json" });
}

TEST_F(AppSupportFolderTest, LeavesALinkAtTheCurrentPlaceAlone)
{
    const QString target = home.makeDir("elsewhere");
    QDir().mkpath(QFileInfo(current()).path());
    ASSERT_TRUE(QFile::link(target, current()));
    EXPECT_FALSE(AppSupport::migrateFolder(home.path()));
    EXPECT_TRUE(supportEntries(target).isEmpty());
}

TEST(AppSupportFolderWithoutEarlierTest, DoesNothingWithoutAnEarlierFolder)
{
    TempHome home;
    const QStringList before = supportEntries(home.path());
    EXPECT_FALSE(AppSupport::migrateFolder(home.path()));
    EXPECT_FALSE(QFileInfo::exists(AppSupport::folder(home.path())));
    EXPECT_EQ(supportEntries(home.path()), before);
}

TEST_F(AppSupportFolderTest, ACopyCutShortByAnEarlierStartIsMadeAnew)
{
    home.writeFile(staging().mid(home.path().size() + 1) + "/archive-catalog.json", "[");
    home.writeFile(staging().mid(home.path().size() + 1) + "/stale", "x");
    EXPECT_TRUE(AppSupport::migrateFolder(home.path()));
    expectCopied();
    EXPECT_FALSE(QFileInfo::exists(current() + "/stale"));
}

TEST_F(AppSupportFolderTest, AFailedCopyLeavesNoCurrentFolderSoTheNextStartRetries)
{
    // A named pipe cannot be copied: the copy fails part-way.
    const QString pipe = home.filePath(earlier + "/journal/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(AppSupport::migrateFolder(home.path()));
    EXPECT_FALSE(QFileInfo::exists(current()));
    EXPECT_FALSE(QFileInfo::exists(staging()));

    ASSERT_TRUE(QFile::remove(pipe));
    EXPECT_TRUE(AppSupport::migrateFolder(home.path()));
    expectCopied();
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
    bool copied = true;
    std::thread second([&] {
        copied = AppSupport::migrateFolder(home.path());
        done = true;
    });
    QThread::msleep(200);
    EXPECT_FALSE(done) << "the second program waits for the lock";
    home.writeFile(current().mid(home.path().size() + 1) + "/archive-catalog.json", "[\"first\"]");
    ::close(first);
    second.join();
    EXPECT_FALSE(copied);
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
