// An archived original goes to the Trash only when it is a project of its own: the projects folder, or a
// project that holds a folder the user keeps by hand, stays where it was beside its verified copy.

#include "ArchiveFixtures.h"

#include "base/UserDefaults.h"
#include "scan/HomeMap.h"

#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

struct OriginalCase {
    const char* name;
    const char* userDirs; // user-dirs.dirs
    const char* projectsFolder; // the setting, relative to the home
    const char* original; // relative to the home
    const char* reason; // why the original stays
};

class ArchiveOriginalOwnerTest : public testing::TestWithParam<OriginalCase> {
protected:
    ~ArchiveOriginalOwnerTest() override
    {
        UserDefaults::standard()->remove(QLatin1String(HomeMap::projectsFolderKey));
    }

    TempHome home;
};

TEST_P(ArchiveOriginalOwnerTest, KeepsTheOriginalBesideItsVerifiedCopy)
{
    const OriginalCase& row = GetParam();
    ASSERT_TRUE(home.isValid());
    home.writeFile(".config/user-dirs.dirs", row.userDirs);
    UserDefaults::standard()->setValue(
        QLatin1String(HomeMap::projectsFolderKey), home.filePath(QLatin1String(row.projectsFolder)));
    home.writeFile("Code/p1/package.json", "{}\n");
    home.writeFile("Code/p1/docs/letter.odt", "mine\n");
    const QString original = home.filePath(QLatin1String(row.original));
    const QString volume = home.filePath("volume/MossgateArchive");
    EventLog log;

    ArchiveService::transfer(original, volume, true, log.sink())->wait();

    EXPECT_TRUE(log.failure().contains(QLatin1String(row.reason))) << log.failure().toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Code/p1/docs/letter.odt")));
    EXPECT_TRUE(QFileInfo::exists(volume + u'/' + QFileInfo(original).fileName() + "/p1/docs/letter.odt")
        || QFileInfo::exists(volume + u'/' + QFileInfo(original).fileName() + "/docs/letter.odt"));
    EXPECT_TRUE(QDir(home.dataHome() + "/Trash/files").isEmpty());
}

const OriginalCase originalCases[] = {
    { "a project holding the documents folder", "XDG_DOCUMENTS_DIR=\"$HOME/Code/p1/docs\"\n", "Code",
        "Code/p1", "it holds your Documents folder" },
    { "the projects folder itself", "", "Code", "Code", "it is your projects folder" },
    { "a project that is the documents folder", "XDG_DOCUMENTS_DIR=\"$HOME/Code/p1\"\n", "Code", "Code/p1",
        "it is your Documents folder" },
};

INSTANTIATE_TEST_SUITE_P(EveryHome, ArchiveOriginalOwnerTest, testing::ValuesIn(originalCases),
    [](const auto& info) { return caseName(info.param.name); });

} // namespace
