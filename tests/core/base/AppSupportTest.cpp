#include "base/AppSupport.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vellumtide;
using vellumtide::test::TempHome;

namespace {

const QString current = "Library/Application Support/Mossgate Dadov";
const QString legacy = "Library/Application Support/MacVellumtide";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(AppSupportTest, FolderIsUnderTheGivenHomeWithoutTouchingTheDisk)
{
    EXPECT_EQ(AppSupport::folder("/Users/a"), "/Users/a/Library/Application Support/Mossgate Dadov");
    EXPECT_EQ(AppSupport::folder("/Users/a/"), "/Users/a/Library/Application Support/Mossgate Dadov");
    EXPECT_FALSE(QFileInfo::exists("/Users/a"));
}

class AppSupportFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        home.writeFile(legacy + "/archives.json", "[1]");
        home.writeFile(legacy + "/.hidden", "h");
        home.writeFile(legacy + "/journal/2024.json", "{}");
        home.makeSymlink(legacy + "/latest", "journal/2024.json");
    }

    void expectCopied() const
    {
        EXPECT_EQ(contents(home.filePath(current + "/archives.json")), "[1]");
        EXPECT_EQ(contents(home.filePath(current + "/.hidden")), "h");
        EXPECT_EQ(contents(home.filePath(current + "/journal/2024.json")), "{}");
        EXPECT_EQ(QFileInfo(home.filePath(current + "/latest")).symLinkTarget(),
            home.filePath(current + "/journal/2024.json"));
        EXPECT_EQ(contents(home.filePath(legacy + "/archives.json")), "[1]");
        EXPECT_EQ(QDir(home.filePath("Library/Application Support"))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({ "MacVellumtide", "Mossgate Dadov" }));
    }

    TempHome home;
};

TEST_F(AppSupportFolderTest, CopiesTheEarlierFolderWhenTheCurrentOneIsMissing)
{
    EXPECT_TRUE(AppSupport::migrateFolder(home.path()));
    expectCopied();
    EXPECT_FALSE(AppSupport::migrateFolder(home.path()));
}

TEST_F(AppSupportFolderTest, LeavesAnExistingCurrentFolderAlone)
{
    home.writeFile(current + "/own.json", "mine");
    EXPECT_FALSE(AppSupport::migrateFolder(home.path()));
    EXPECT_EQ(QDir(home.filePath(current)).entryList(QDir::Files | QDir::Hidden), QStringList { "own.json" });
}

TEST(AppSupportFolderWithoutLegacyTest, DoesNothingWithoutAnEarlierFolder)
{
    TempHome home;
    EXPECT_FALSE(AppSupport::migrateFolder(home.path()));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("Library")));
}

TEST_F(AppSupportFolderTest, ACopyCutShortByAnEarlierStartIsMadeAnew)
{
    home.writeFile("Library/Application Support/.Mossgate Dadov.migrating/archives.json", "[");
    home.writeFile("Library/Application Support/.Mossgate Dadov.migrating/stale", "x");
    EXPECT_TRUE(AppSupport::migrateFolder(home.path()));
    expectCopied();
    EXPECT_FALSE(QFileInfo::exists(home.filePath(current + "/stale")));
}

TEST_F(AppSupportFolderTest, AFailedCopyLeavesNoCurrentFolderSoTheNextStartRetries)
{
    // A named pipe cannot be copied: the copy fails part-way.
    const QString pipe = home.filePath(legacy + "/journal/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(AppSupport::migrateFolder(home.path()));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(current)));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("Library/Application Support/.Mossgate Dadov.migrating")));

    ASSERT_TRUE(QFile::remove(pipe));
    EXPECT_TRUE(AppSupport::migrateFolder(home.path()));
    expectCopied();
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
