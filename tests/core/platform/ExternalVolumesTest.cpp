/*
 * Checks which mounted volumes ExternalVolumes offers as external or network drives, and which
 * paths it takes to lie on one. Outside macOS the tests build mount tables in the kernel's
 * mountinfo format with mountLine and pass them to fromMountTable, or write one to a file for
 * current(). Two tests use real folders, one with the layout of gvfs and one with drives that have
 * stopped answering. The path tests run on every platform, each with its own table of cases.
 */
#include "platform/ExternalVolumes.h"

#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using ExternalVolumes::Volume;

#ifndef Q_OS_MACOS
namespace {

// One mountinfo line for a mount of `type` at `folder` (escaped as the kernel escapes it).
QByteArray mountLine(const QByteArray& folder, const QByteArray& type, const QByteArray& source = "/dev/sdb1")
{
    // In mountinfo the fifth field is the mount folder. Optional fields such as shared:1 end at
    // the lone "-", after which come the file system type, the source and its options. The device
    // number is the same in all lines, so it cannot serve to tell mounts apart.
    return "36 25 8:17 / " + folder + " rw,nosuid shared:1 - " + type + " " + source + " rw\n";
}

struct MountCase {
    const char* name;
    QByteArray folder;
    QByteArray type;
    // An empty optional means that the mount must not be offered.
    std::optional<Volume> offered;
};

class ExternalVolumesMountTest : public testing::TestWithParam<MountCase> { };

} // namespace

TEST_P(ExternalVolumesMountTest, OffersOnlyExternalAndNetworkMounts)
{
    const MountCase& row = GetParam();
    const QList<Volume> volumes = ExternalVolumes::fromMountTable(mountLine(row.folder, row.type));
    EXPECT_EQ(volumes, row.offered ? QList<Volume> { *row.offered } : QList<Volume> {});
}

// For disks the place decides: vfat is offered at /media/bob/USB but not at /boot/efi, and ext4 at
// /mnt/data but not at /data. For network types the type is enough, so cifs is offered even at
// /srv/nas. tmpfs is refused although it lies under /mnt. The name is the last part of the folder,
// and "\040" in it is the octal code for a space, giving "My Drive".
INSTANTIATE_TEST_SUITE_P(Mounts, ExternalVolumesMountTest,
    testing::Values(MountCase { "usb drive under media", "/media/bob/USB", "vfat",
                        Volume { "USB", "/media/bob/USB", false } },
        MountCase { "drive under run media", "/run/media/bob/Backup", "ext4",
            Volume { "Backup", "/run/media/bob/Backup", false } },
        MountCase { "drive under mnt", "/mnt/data", "ext4", Volume { "data", "/mnt/data", false } },
        MountCase { "escaped space in the folder", "/media/bob/My\\040Drive", "exfat",
            Volume { "My Drive", "/media/bob/My Drive", false } },
        MountCase { "cifs share anywhere", "/srv/nas", "cifs", Volume { "nas", "/srv/nas", true } },
        MountCase { "smb3 share under mnt", "/mnt/team", "smb3", Volume { "team", "/mnt/team", true } },
        MountCase { "nfs export", "/net/home", "nfs4", Volume { "home", "/net/home", true } },
        MountCase {
            "sshfs mount", "/home/bob/remote", "fuse.sshfs", Volume { "remote", "/home/bob/remote", true } },
        MountCase { "root file system", "/", "ext4", std::nullopt },
        MountCase { "boot partition", "/boot", "ext4", std::nullopt },
        MountCase { "efi partition", "/boot/efi", "vfat", std::nullopt },
        MountCase { "internal data disk", "/data", "ext4", std::nullopt },
        MountCase { "home partition", "/home", "btrfs", std::nullopt },
        MountCase { "tmpfs under mnt", "/mnt/scratch", "tmpfs", std::nullopt },
        MountCase { "proc", "/proc", "proc", std::nullopt },
        MountCase { "the media folder itself", "/media", "ext4", std::nullopt }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(ExternalVolumesTest, KeepsTableOrderAndEachMountFolderOnce)
{
    // B comes before A, so a sorted result would fail. The second line for B must not add a second
    // volume, and the garbage and empty lines are passed over without losing the rest.
    const QByteArray table = mountLine("/", "ext4") + mountLine("/media/bob/B", "ext4")
        + mountLine("/proc", "proc", "proc") + mountLine("/media/bob/A", "vfat")
        + mountLine("/media/bob/B", "ext4") + "garbage line\n\n";
    EXPECT_EQ(ExternalVolumes::fromMountTable(table),
        (QList<Volume> { { "B", "/media/bob/B", false }, { "A", "/media/bob/A", false } }));
}

// The single gvfs mount is opened up into one volume for each smb-share folder in it. The name is
// the decoded share part, so "team%20files" is shown as "team files", while the path keeps the
// folder's real name. The sftp folder is not listed.
TEST(ExternalVolumesTest, ListsEachSmbShareOfGvfsByItsShareName)
{
    QTemporaryDir gvfs;
    ASSERT_TRUE(gvfs.isValid());
    const QDir folder(gvfs.path());
    ASSERT_TRUE(folder.mkdir("smb-share:server=nas.local,share=backups,user=bob"));
    ASSERT_TRUE(folder.mkdir("smb-share:server=nas.local,share=team%20files"));
    ASSERT_TRUE(folder.mkdir("sftp:host=build.local"));
    const QByteArray table = mountLine(QFile::encodeName(gvfs.path()), "fuse.gvfsd-fuse", "gvfsd-fuse");

    QList<Volume> volumes = ExternalVolumes::fromMountTable(table);
    // A folder listing has no order to rely on here, so the volumes are sorted by name before they
    // are compared.
    std::sort(
        volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) { return a.name < b.name; });
    EXPECT_EQ(volumes,
        (QList<Volume> {
            { "backups", gvfs.filePath("smb-share:server=nas.local,share=backups,user=bob"), true },
            { "team files", gvfs.filePath("smb-share:server=nas.local,share=team%20files"), true } }));
}

// gvfs's daemon stopped (a session that hung) and an sshfs drive stopped too: gvfs's shares can't be
// listed, so its folder is named as not answering, as is the drive, asked with it in one bound; every other
// volume is still offered within seconds.
TEST(ExternalVolumesTest, AStoppedGvfsHoldsBackOnlyItsOwnSharesAndIsNamed)
{
    test::StoppedFuseDrive gvfs;
    if (!gvfs.stopAfterWriting(QStringLiteral("share/a.txt"), "a"))
        MOSSGATE_SKIP_WHEN_REFUSED(gvfs.skipReason().toStdString());
    test::StoppedFuseDrive server;
    if (!server.stopAfterWriting(QStringLiteral("archive/a.txt"), "a"))
        MOSSGATE_SKIP_WHEN_REFUSED(server.skipReason().toStdString());
    const QByteArray table = mountLine(QFile::encodeName(gvfs.path()), "fuse.gvfsd-fuse", "gvfsd-fuse")
        + mountLine("/media/bob/USB", "vfat") + mountLine(QFile::encodeName(server.path()), "fuse.sshfs");

    // The list lives outside the lambda, so the result can be compared after the bounded call has
    // returned.
    QList<Volume> volumes;
    EXPECT_TRUE(gvfs.finishesWhileStopped(20, [&] { volumes = ExternalVolumes::fromMountTable(table); }));
    // The fourth value, false, marks a volume that does not answer; the USB drive leaves it at its
    // default. The gvfs folder stands in for its shares under a fixed name, while the sshfs drive
    // keeps its folder name. The order is still that of the table.
    EXPECT_EQ(volumes,
        (QList<Volume> { { "Network shares folder", gvfs.path(), true, false },
            { "USB", "/media/bob/USB", false },
            { QFileInfo(server.path()).fileName(), server.path(), true, false } }));
}

TEST(ExternalVolumesTest, ReadsTheTableItIsPointedAt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile table(dir.filePath("mountinfo"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(mountLine("/media/bob/USB", "vfat"));
    // Closing flushes the buffered line, which current() would otherwise not find when it opens
    // the file by name.
    table.close();
    EXPECT_EQ(ExternalVolumes::current({ table.fileName() }),
        (QList<Volume> { { "USB", "/media/bob/USB", false } }));
    // A table that cannot be opened gives an empty list, just like one without external volumes.
    EXPECT_EQ(ExternalVolumes::current({ dir.filePath("missing") }), QList<Volume> {});
}
#endif

struct ExternalPathCase {
    const char* path;
    bool external;
};

class ExternalVolumesPathTest : public testing::TestWithParam<ExternalPathCase> { };

// The test creates none of these folders, so the answer has to come from the path itself and not
// from what is mounted on the machine.
TEST_P(ExternalVolumesPathTest, TellsPathsOnExternalVolumes)
{
    EXPECT_EQ(ExternalVolumes::isOnExternalVolume(GetParam().path), GetParam().external);
}

#ifdef Q_OS_MACOS
// A path must name something below /Volumes to count, so the folder itself is not external.
INSTANTIATE_TEST_SUITE_P(Paths, ExternalVolumesPathTest,
    testing::Values(ExternalPathCase { "/Volumes/Drive/MossgateArchive/app", true },
        ExternalPathCase { "/Users/bob/Archive/app", false }, ExternalPathCase { "/Volumes/", false }),
    [](const auto& info) { return test::caseName(info.param.path); });
#else
// /media/ and /mnt only hold the mount folders and so are not external themselves, whereas
// /mnt/data/app lies below one. /Volumes has no special meaning on this side of the platform
// switch.
INSTANTIATE_TEST_SUITE_P(Paths, ExternalVolumesPathTest,
    testing::Values(ExternalPathCase { "/media/bob/USB/MossgateArchive/app", true },
        ExternalPathCase { "/run/media/bob/Backup/app", true }, ExternalPathCase { "/mnt/data/app", true },
        ExternalPathCase { "/home/bob/Archive/app", false }, ExternalPathCase { "/media/", false },
        ExternalPathCase { "/mnt", false }, ExternalPathCase { "/Volumes/Drive/app", false }),
    [](const auto& info) { return test::caseName(info.param.path); });
#endif
