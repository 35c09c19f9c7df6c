// Every look for the user's work inside a folder goes through one walker: what it can't see ends the look,
// and each caller keeps the folder or fails its look closed.

#include "scan/look/FolderLook.h"
#include "scan/look/ModelWeights.h"
#include "scan/NestedRepositories.h"
#include "scan/look/WorkInside.h"

#include "support/DiskInside.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <string>

using namespace vellumtide;

namespace {

TEST(FolderLookTest, AnotherDiskMountedInsideEndsEveryLook)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    home.writeFile("look/a/file", "x");
    const vellumtide::test::DiskInside disk(home.filePath("look/b/disk"));
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());

    EXPECT_EQ(WorkInside::find(home.filePath("look")),
        (WorkInside::Finding { WorkInside::Finding::Kind::mount, "b/disk" }));
    EXPECT_EQ(
        NestedRepositories::find(home.filePath("look"), {}, NestedRepositories::Wanted::all), std::nullopt)
        << "what lies on another disk was not looked through";
    EXPECT_EQ(ModelWeights::lookIn(home.filePath("look")).finding, ModelWeights::Finding::unknown);
}

TEST(FolderLookTest, LinksAreNeverFollowed)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    home.writeFile("elsewhere/repo/.git/HEAD", "ref: refs/heads/main\n");
    home.writeFile("elsewhere/project/package.json", "{}");
    home.writeFile("look/plain/file", "x");
    ASSERT_TRUE(QFile::link(home.filePath("elsewhere/repo"), home.filePath("look/repo")));
    ASSERT_TRUE(QFile::link(home.filePath("elsewhere/project"), home.filePath("look/plain/project")));

    EXPECT_EQ(WorkInside::find(home.filePath("look")), std::nullopt);
    EXPECT_EQ(
        NestedRepositories::find(home.filePath("look"), {}, NestedRepositories::Wanted::all), QStringList());
    EXPECT_EQ(WorkInside::find(home.filePath("look/repo")),
        (WorkInside::Finding { WorkInside::Finding::Kind::unreadable, "" }))
        << "a link given to look through is not looked through either";
}

// Neither ".git" nor a marker is a name with no text form: such names are looked into, and work found below
// one is still found.
TEST(FolderLookTest, NamesWithNoTextFormAreLookedInto)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    home.writeFile("look/plain/file", "x");
    const QByteArray odd = QFile::encodeName(home.filePath("look/plain")) + "/odd\xff";
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    ASSERT_EQ(::close(::open((odd + "/payload\xfe").constData(), O_CREAT | O_WRONLY, 0644)), 0);

    EXPECT_EQ(WorkInside::find(home.filePath("look")), std::nullopt);

    ASSERT_EQ(::mkdir((odd + "/fork").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((odd + "/fork/.git").constData(), 0755), 0);
    EXPECT_EQ(WorkInside::find(home.filePath("look")),
        (WorkInside::Finding { WorkInside::Finding::Kind::repository, "a folder whose name is not text" }));
}

// A folder gone between its parent's listing and its own opening held nothing; one that can't be opened
// for any other reason ends the look there.
struct OpenFailureCase {
    std::string name;
    int error;
    FolderLook::End end;
    QString below;
};

class FolderLookOpenFailureTest : public testing::TestWithParam<OpenFailureCase> { };

TEST_P(FolderLookOpenFailureTest, EndsTheLookUnlessTheFolderIsGone)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    home.writeFile("look/a/failing/file", "x");
    home.writeFile("look/b/file", "x");
    const int error = GetParam().error;
    const DirectoryOpener opener = [error](int fd, const char* name) {
        if (std::strcmp(name, "failing") == 0) {
            errno = error;
            return -1;
        }
        return DirectoryReader::openDirectoryAt(fd, name);
    };
    QStringList seen;
    const FolderLook::Outcome outcome
        = FolderLook({}, opener).run(home.filePath("look"), [&](const FolderLook::Folder& folder) {
              seen.append(folder.below.value_or("?"));
              return FolderLook::Step::enter;
          });

    EXPECT_EQ(outcome.end, GetParam().end);
    EXPECT_EQ(outcome.below, GetParam().below);
    EXPECT_EQ(seen.contains("b"), GetParam().end == FolderLook::End::everything) << "depth first, by name";
}

INSTANTIATE_TEST_SUITE_P(Errors, FolderLookOpenFailureTest,
    testing::Values(OpenFailureCase { "gone since the listing", ENOENT, FolderLook::End::everything, "" },
        OpenFailureCase { "refused", EACCES, FolderLook::End::unreadable, "a/failing" },
        OpenFailureCase { "a failing disk", EIO, FolderLook::End::unreadable, "a/failing" }),
    [](const testing::TestParamInfo<OpenFailureCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

} // namespace
