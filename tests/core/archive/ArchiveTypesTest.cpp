/*
 * Checks three results offered to the user: the share name taken from a saved SMB address, the
 * archive folder picked on a volume, and the sentences telling what a drive did not keep. Share
 * names and notes are table-driven: a row struct holds inputs and the expected result, one
 * parameterised test body compares them, and the instantiation supplies the rows. The folder check
 * works on a real temporary directory, so its steps depend on their order.
 */
#include "archive/ArchiveEvent.h"
#include "archive/DefaultArchiveFolder.h"
#include "archive/SavedDestination.h"
#include "support/TestNames.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {
SavedDestination smb(const QString& url)
{
    // The members are filled by position, so a reordering of SavedDestination must be followed
    // here. Only the address varies between calls; the last three members stay empty.
    return { QUuid::createUuid(), SavedDestination::Kind::smb, "NAS", url, {}, {}, {} };
}
} // namespace

struct ShareNameCase {
    const char* name;
    const char* smbURL;
    // An empty optional means that the address names no share, which differs from a share whose
    // name is an empty string.
    std::optional<QString> shareName;
};

class ShareNameTest : public testing::TestWithParam<ShareNameCase> { };

TEST_P(ShareNameTest, IsTheLastPathComponent)
{
    EXPECT_EQ(smb(GetParam().smbURL).shareName(), GetParam().shareName);
}

// A trailing slash is ignored and percent-encoding is decoded, so Archive%20Drive gives "Archive
// Drive". A bare root path still counts as a name, "/", while an address with no path at all gives
// nullopt, as do empty and malformed ones.
INSTANTIATE_TEST_SUITE_P(Addresses, ShareNameTest,
    testing::Values(ShareNameCase { "share", "smb://nas.local/Backups", QString("Backups") },
        ShareNameCase { "trailing_slash", "smb://nas.local/Backups/", QString("Backups") },
        ShareNameCase {
            "encoded_space", "smb://bob@nas.local/team/Archive%20Drive", QString("Archive Drive") },
        ShareNameCase { "root_path", "smb://nas.local/", QString("/") },
        ShareNameCase { "no_path", "smb://nas.local", std::nullopt },
        ShareNameCase { "empty_address", "", std::nullopt },
        ShareNameCase { "malformed", "smb://nas local/%zz", std::nullopt }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(ShareNameTest, SshDestinationsHaveNone)
{
    SavedDestination ssh = smb("smb://nas.local/Backups");
    // The address is one that yields "Backups" for the smb kind, so the kind alone accounts for
    // the empty result.
    ssh.kind = SavedDestination::Kind::ssh;
    EXPECT_EQ(ssh.shareName(), std::nullopt);
}

TEST(DefaultArchiveFolderTest, PrefersAnExistingEarlierFolder)
{
    QTemporaryDir volume;
    ASSERT_TRUE(volume.isValid());
    // With neither folder present, the MossgateArchive path is returned, and the next check holds
    // that asking for it creates nothing on the volume.
    EXPECT_EQ(defaultArchiveFolder(volume.path()), volume.path() + "/MossgateArchive");
    EXPECT_FALSE(QFileInfo::exists(volume.path() + "/MossgateArchive"));
    // This must come after the first checks, because the mere presence of this folder changes the
    // answer.
    ASSERT_TRUE(QDir(volume.path()).mkdir("VellumtideArchive"));
    EXPECT_EQ(defaultArchiveFolder(volume.path()), volume.path() + "/VellumtideArchive");
}

struct NotKeptCase {
    const char* name;
    bool permissionsKept;
    qint64 linksLeftOut;
    const char* note;
    // Rows are initialised by position, so the fields from here on have defaults and shorter rows
    // can stop after the note. A new field belongs at the end, with a default.
    bool keptBeside = false;
    ArchiveEvents::OwnerOnly ownerOnly = ArchiveEvents::OwnerOnly::no;
    QStringList specialModesLeftOut = {};
    QStringList stickyBitsKept = {};
};

class NotKeptNoteTest : public testing::TestWithParam<NotKeptCase> { };

TEST_P(NotKeptNoteTest, SaysWhatTheDriveDidNotKeep)
{
    const NotKeptCase& row = GetParam();
    // Designated initialisers must follow the declaration order of Finished.
    EXPECT_EQ(notKeptNote(ArchiveEvents::Finished { .destinationDescription = "/media/stick/app",
                  .permissionsKept = row.permissionsKept,
                  .linksLeftOut = row.linksLeftOut,
                  .ownerOnly = row.ownerOnly,
                  .keptBeside = row.keptBeside,
                  .specialModesLeftOut = row.specialModesLeftOut,
                  .stickyBitsKept = row.stickyBitsKept }),
        row.note);
}

// The note is empty when everything was kept; otherwise it starts with a space, and its sentences
// follow a fixed order: owner-only modes, special bits left out, then links. The count sets the
// grammar, so 1 gives "link was" and 12 gives "links were". Special-bit entries are joined with ";
// ". In the last row, mode 3777 carries both setgid (2000) and sticky (1000), so the same folder
// appears once as left out and once as given back.
INSTANTIATE_TEST_SUITE_P(Rows, NotKeptNoteTest,
    testing::Values(NotKeptCase { "everything kept", true, 0, "" },
        NotKeptCase { "permissions", false, 0, " Permissions were not kept on this drive." },
        NotKeptCase { "permissions and one link", false, 1,
            " Permissions and 1 symbolic link were not kept on this drive." },
        NotKeptCase { "one link", true, 1, " 1 symbolic link was not kept on this drive." },
        NotKeptCase { "links", true, 12, " 12 symbolic links were not kept on this drive." },
        NotKeptCase { "permissions kept beside", false, 0,
            " Permissions were not kept on this drive. A list beside the copy keeps them for the restore.",
            true },
        NotKeptCase { "a link kept beside", true, 1,
            " 1 symbolic link was not kept on this drive. A list beside the copy keeps them for the restore.",
            true },
        NotKeptCase { "unvouched permissions kept as the owner's", true, 0,
            " Nothing vouches for the permissions the archive shows, so every item kept only the owner's "
            "part of them: "
            "other users can neither read nor change anything.",
            false, ArchiveEvents::OwnerOnly::ownerBits },
        NotKeptCase { "one mode everywhere given owner-only modes", true, 0,
            " The archive did not keep permissions, so every file can be read and changed by you alone (600) "
            "and every folder opened by you alone (700).",
            false, ArchiveEvents::OwnerOnly::fixed },
        NotKeptCase { "setuid left out", true, 0,
            " A restore gives back no setuid or setgid bit, and a sticky bit only to a folder whose "
            "permissions it gives as archived, so these stay out: the setuid bit of run.sh (4755).",
            false, ArchiveEvents::OwnerOnly::no, { "the setuid bit of run.sh (4755)" } },
        NotKeptCase { "owner-only, special bits and links left out", true, 2,
            " Nothing vouches for the permissions the archive shows, so every item kept only the owner's "
            "part of them: "
            "other users can neither read nor change anything. A restore gives back no setuid or setgid "
            "bit, and a sticky bit only to a folder whose permissions it gives as archived, so these stay "
            "out: the setgid bit of shared (2775); the sticky bit of tmp (1777). 2 symbolic links were not "
            "kept on this drive.",
            false, ArchiveEvents::OwnerOnly::ownerBits,
            { "the setgid bit of shared (2775)", "the sticky bit of tmp (1777)" } },
        NotKeptCase { "a sticky bit given back and a setgid bit left out", true, 0,
            " A restore gives back no setuid or setgid bit, and a sticky bit only to a folder whose "
            "permissions it gives as archived, so these stay out: the setgid bit of shared (3777). Sticky "
            "bits were given back, so that only a file's owner can delete or rename it in these folders: "
            "the sticky bit of shared (3777).",
            false, ArchiveEvents::OwnerOnly::no, { "the setgid bit of shared (3777)" },
            { "the sticky bit of shared (3777)" } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });
