// A stopped FUSE drive (a dead sshfs, a hung gvfs) mounted two levels down a hidden folder of the home
// (`~/.mnt/nas`), where the look for the links of the home's configuration reads: the scan's options are
// taken within seconds, the links beside the drive are still found, and a link onto the drive, or onto a
// link onto it, is noted without being followed.
#include "scan/HomeLinks.h"
#include "scan/HomeMap.h"
#include "scan/ScanOptions.h"

#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"

#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;

TEST(StoppedDriveInTheHomeTest, TheScanStartsAndTheLinksBesideTheDriveAreFound)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString h = home.path();
    home.writeFile("dotfiles/bashrc", "alias ll='ls -l'\n");
    home.makeSymlink(".bashrc", "dotfiles/bashrc");
    home.makeDir("Code");
    StoppedFuseDrive drive(h, QStringLiteral(".mnt-XXXXXX"));
    if (!drive.stopAfterWriting(QStringLiteral("nvim/init.lua"), "set number\n"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    home.makeSymlink(".config/nvim", drive.path() + "/nvim");
    home.makeSymlink("dotfiles/fish", drive.path() + "/fish");
    home.makeSymlink(".config/fish", "../dotfiles/fish");
    // A tool's store, a cache moved onto the drive through a link onto a link: the map of the home is drawn
    // without stepping onto it.
    home.makeSymlink("dotfiles/cache", drive.path() + "/cache");
    home.makeSymlink(".cache", "dotfiles/cache");

    QList<HomeLinks::Link> links;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] {
        const HomeMap map = HomeMap::of(h, QProcessEnvironment::systemEnvironment(), { h + "/Code" });
        links = ScanOptions::of(h + "/Code", map).homeLinks;
    })) << "the scan's options";
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0], (HomeLinks::Link { h + "/.bashrc", h + "/dotfiles/bashrc", h + "/dotfiles/bashrc" }));
    EXPECT_EQ(links[1], (HomeLinks::Link { h + "/.config/fish", h + "/dotfiles/fish", std::nullopt }))
        << "a link onto a link onto the drive is not followed";
    EXPECT_EQ(links[2], (HomeLinks::Link { h + "/.config/nvim", drive.path() + "/nvim", std::nullopt }))
        << "a link onto the drive is not followed";
}
