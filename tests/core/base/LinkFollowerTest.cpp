/*
 * Compares LinkFollower with the system's realpath on a small tree of links, then checks it
 * against a FUSE drive that has stopped answering. The tree cases expect the same target, or none
 * where realpath fails. The drive test makes its calls under a time limit and looks at the results
 * afterwards, including a canonical path computed through the same LinkFollower.
 */
#include "base/LinkFollower.h"

#include "git/CanonicalURL.h"

#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QFile>
#include <gtest/gtest.h>

#include <climits>
#include <stdlib.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// A tree of folders and links, as a home holds them: each path is followed as realpath follows it.
class LinkFollowerTree : public testing::TestWithParam<const char*> {
protected:
    // The links cover a relative and an absolute target, a link onto a link, a link inside a
    // linked folder, a two-link cycle and a target that does not exist. A relative target counts
    // from the folder holding the link, so real/up leads through chain back to real/inner.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        home.makeDir("real/inner");
        home.writeFile("real/file", "x");
        home.makeSymlink("relative", "real");
        home.makeSymlink("absolute", home.filePath("real/inner"));
        home.makeSymlink("chain", "relative");
        home.makeSymlink("real/up", "../chain/inner");
        home.makeSymlink("loop", "loop-back");
        home.makeSymlink("loop-back", "loop");
        home.makeSymlink("dangling", "nowhere");
    }

    TempHome home;
};

} // namespace

// Take "chain/up/../file": chain leads to real, up leads to real/inner, '..' steps back to real,
// and the result is real/file. Dropping "up/.." as text beforehand would skip a link, and the two
// ways can differ for other trees.
TEST_P(LinkFollowerTree, LeadsWhereRealpathLeads)
{
    const QString path = home.filePath(GetParam());
    char real[PATH_MAX];
    const bool resolves = ::realpath(QFile::encodeName(path).constData(), real) != nullptr;
    const LinkFollower::Followed followed = LinkFollower(2).follow(path);
    EXPECT_EQ(followed.real, resolves ? std::optional(QFile::decodeName(real)) : std::nullopt);
    EXPECT_EQ(followed.silentDrive, QString());
}

INSTANTIATE_TEST_SUITE_P(Paths, LinkFollowerTree,
    testing::Values("real/inner", "relative/inner", "absolute", "chain/inner/..", "real/up",
        "chain/up/../file", "real/./file", "real/file/inner", "missing/inner", "loop", "dangling",
        "chain/../relative"),
    [](const auto& info) { return caseName(info.param); });

// A link onto a link onto a folder of a stopped FUSE drive: the drive is named within seconds and never
// stepped on, also where '..' would leave it again, and a canonical path stops short of it.
TEST(LinkFollowerStoppedDrive, AChainOntoAStoppedDriveNamesItWithoutSteppingOnIt)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    StoppedFuseDrive drive;
    if (!drive.stopAfterWriting(QStringLiteral("code/app/main.c"), "int main;"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    home.makeSymlink("hop", drive.path() + "/code");
    home.makeSymlink("code", "hop");
    home.makeDir("kept");

    LinkFollower links(2);
    LinkFollower::Followed chain;
    LinkFollower::Followed again;
    QString canonical;
    // The results are kept in variables outside the lambda, so they can be checked once the timed
    // run is over.
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] {
        chain = links.follow(home.filePath("code/app"));
        again = links.follow(home.path() + "/hop/../kept");
        canonical = canonicalURL(home.filePath("code/app/main.c"), links);
    }));
    EXPECT_EQ(chain.real, std::nullopt);
    EXPECT_EQ(chain.silentDrive, drive.path());
    EXPECT_EQ(again.silentDrive, drive.path()) << "the link's target lies on the drive before '..' leaves it";
    // The temporary home may itself lie behind a link, so the expected path starts from its
    // resolved form. The part from "code" on stays as written.
    char realHome[PATH_MAX];
    ASSERT_NE(::realpath(QFile::encodeName(home.path()).constData(), realHome), nullptr);
    EXPECT_EQ(canonical, QFile::decodeName(realHome) + "/code/app/main.c")
        << "resolved up to the folder above the link that leads onto the drive";
}
