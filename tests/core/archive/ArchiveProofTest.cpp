#include "archive/ArchiveProof.h"
#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/CopiesInProgress.h"
#include "archive/KeptModes.h"
#include "archive/SSHArchiveService.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/EveryKindTree.h"
#include "support/ExfatDrive.h"
#include "support/FakeTools.h"
#include "support/PatientBounds.h"
#include "support/RefusedFacility.h"
#include "support/SshServer.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// What someone who can write to the archive's drive or server did to the copy of the project of every
// kind (a git repository), and the words that name it.
struct TamperCase {
    const char* name;
    // Changes the copy at `copy`; `home` is the user's home, where a planted link points.
    std::function<void(const QString& copy, const QString& home)> tamper;
    const char* says; // how the restore's failure names the change
    bool onEveryDrive; // whether a drive without permissions or links can show the change too
};

void tamperMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

void tamperWrite(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(mode)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void tamperLink(const QString& target, const QString& path)
{
    QFile::remove(path);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0)
        << path.toStdString();
}

const TamperCase kTamperCases[] = {
    { ".git/config made writable by everyone",
        [](const QString& copy, const QString&) { tamperMode(copy + "/.git/config", 0666); },
        ".git/config has other permissions than were archived (0666, where ", false },
    { "secrets opened to everyone",
        [](const QString& copy, const QString&) { tamperMode(copy + "/secrets", 0777); },
        "secrets has other permissions than were archived (0777, where 0700 were archived)", false },
    { "the private key made readable by everyone",
        [](const QString& copy, const QString&) { tamperMode(copy + "/secrets/id_ed25519", 0644); },
        "secrets/id_ed25519 has other permissions than were archived (0644, where 0600 were archived)",
        false },
    { "run.sh made setuid", [](const QString& copy, const QString&) { tamperMode(copy + "/run.sh", 04755); },
        "run.sh has other permissions than were archived (4755, where 0755 were archived)", false },
    { "a link to the user's key added",
        [](const QString& copy, const QString& home) {
            tamperLink(home + "/.ssh/id_rsa", copy + "/.ssh-key");
        },
        ".ssh-key is in the archive but was not archived", false },
    { "latest re-pointed at the user's key",
        [](const QString& copy, const QString&) { tamperLink("../../.ssh/id_rsa", copy + "/latest"); },
        "latest points elsewhere than when it was archived (to ../../.ssh/id_rsa)", false },
    { "a hook added",
        [](const QString& copy, const QString&) {
            tamperWrite(
                copy + "/.git/hooks/post-checkout", "#!/bin/sh\ntouch /tmp/planted\n", QIODevice::WriteOnly);
        },
        ".git/hooks/post-checkout is in the archive but was not archived", true },
    { "a command appended to .git/config",
        [](const QString& copy, const QString&) {
            tamperWrite(
                copy + "/.git/config", "[core]\n\tfsmonitor = touch /tmp/planted\n", QIODevice::Append);
        },
        ".git/config holds other content than was archived", true },
    { "a file removed",
        [](const QString& copy, const QString&) { ASSERT_TRUE(QFile::remove(copy + "/src/main.c")); },
        "src/main.c was archived but is missing from the archive", true },
};

std::vector<TamperCase> tamperCasesOnEveryDrive()
{
    std::vector<TamperCase> cases;
    for (const TamperCase& row : kTamperCases)
        if (row.onEveryDrive) cases.push_back(row);
    return cases;
}

QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Where an archive goes: a folder of the machine's own disk, which keeps every permission and link; an
// exFAT drive, which keeps neither, so that the list beside the copy does; or a real server's folder.
enum class ArchivePlace { disk, exfat, server };

std::string placeName(ArchivePlace place)
{
    return place == ArchivePlace::disk ? "OnDisk" : place == ArchivePlace::exfat ? "OnExfat" : "OverSsh";
}

// The archives of one test at one place, and their restores.
class PlacedArchives {
public:
    PlacedArchives(ArchivePlace place, const QString& scratch)
    {
        if (place == ArchivePlace::exfat) {
            m_drive.emplace();
            m_folder = m_drive->path() + "/MossgateArchive";
        } else if (place == ArchivePlace::server) {
            m_server.emplace();
            m_server->installClient(m_tools);
            m_folder = m_server->home() + "/Archive";
        } else {
            m_folder = scratch + "/MossgateArchive";
        }
    }

    // Why the place cannot be had here; empty when it can.
    QString unavailable() const
    {
        if (m_drive && !m_drive->isMounted()) return m_drive->skipReason();
        if (m_server && !m_server->isRunning()) return "the server did not start: " + m_server->log();
        return {};
    }

    // Where the copy of a project of that name lies.
    QString copyOf(const QString& name) const { return m_folder + "/" + name; }
    // How a restore's failure names the list beside that copy.
    QString shownList(const QString& name) const { return shown(KeptModes::pathFor(copyOf(name))); }
    // How a restore's failure names a path of the place.
    QString shown(const QString& path) const
    {
        return m_server ? m_server->user() + "@" + m_server->host() + ":" + path : path;
    }

    // Archives `project`, which must finish; what it had its record keep.
    std::optional<KeptBeside> archive(const QString& project) const
    {
        std::optional<KeptBeside> recorded;
        const RecordArchive record = [&recorded](const KeptBeside& kept) { recorded = kept; };
        EventLog log;
        if (m_server) {
            SSHArchiveService::archive(
                project, m_server->user(), m_server->host(), m_folder, log.sink(), {}, record)
                ->wait();
        } else {
            ArchiveService::TransferSeams seams;
            seams.trash = patientTrashSteps();
            seams.record = record;
            ArchiveService::transfer(project, m_folder, true, log.sink(), seams)->wait();
        }
        EXPECT_TRUE(log.finishedEvent()) << log.failure().toStdString();
        return recorded;
    }

    EventLog restore(
        const QString& name, const QString& into, const std::optional<KeptBeside>& recorded) const
    {
        EventLog log;
        if (m_server)
            SSHArchiveService::restore(
                m_server->user(), m_server->host(), m_folder, name, into, log.sink(), {}, recorded)
                ->wait();
        else
            ArchiveService::transfer(copyOf(name), into, false, log.sink(), {}, recorded)->wait();
        return log;
    }

private:
    std::optional<ExfatDrive> m_drive;
    std::optional<SshServer> m_server;
    FakeTools m_tools;
    QString m_folder;
};

// The home of a test with a private key in it, and the place of its archives.
class PlacedArchiveTest {
protected:
    void prepare(ArchivePlace place)
    {
        ASSERT_TRUE(home.isValid());
        places.emplace(place, home.filePath("volume"));
        if (!places->unavailable().isEmpty()) MOSSGATE_SKIP_WHEN_REFUSED(places->unavailable().toStdString());
        ASSERT_TRUE(QDir().mkpath(home.filePath(".ssh")));
        makeFile(home.filePath(".ssh/id_rsa"), 64);
    }

    EventLog restore(const QString& name, const std::optional<KeptBeside>& recorded) const
    {
        return places->restore(name, home.filePath("back"), recorded);
    }

    TempHome home;
    std::optional<PlacedArchives> places;
};

class TamperedArchiveTest : public PlacedArchiveTest,
                            public testing::TestWithParam<std::tuple<ArchivePlace, TamperCase>> {
protected:
    void SetUp() override
    {
        prepare(std::get<0>(GetParam()));
        if (IsSkipped() || HasFatalFailure()) return;
        makeEveryKindTree(project, true);
        recorded = places->archive(project);
        ASSERT_TRUE(recorded && recorded->proof);
    }

    QString project = home.filePath("projects/every kind");
    std::optional<KeptBeside> recorded;
};

std::string tamperName(const testing::TestParamInfo<std::tuple<ArchivePlace, TamperCase>>& info)
{
    return placeName(std::get<0>(info.param)) + "_" + caseName(std::get<1>(info.param).name);
}

} // namespace

// Whoever can write to the drive or the server changed the copy after the archive: the restore reads
// it, finds what differs from what the archive proved, names it, and gives back nothing.
TEST_P(TamperedArchiveTest, IsRefusedInWordsThatNameTheChangeAndTouchesNothing)
{
    const TamperCase& row = std::get<1>(GetParam());
    const QString copy = places->copyOf("every kind");
    row.tamper(copy, home.path());
    const auto archived = snapshotTree(QFileInfo(copy).path());

    const EventLog restored = restore("every kind", recorded);

    EXPECT_TRUE(
        restored.failure().startsWith(QStringLiteral("The archive is not what was archived: ") + row.says))
        << restored.failure().toStdString();
    EXPECT_TRUE(restored.failure().endsWith("Someone or something changed it after the archive was made, "
                                            "and it was not restored. The archived copy is untouched."))
        << restored.failure().toStdString();
    EXPECT_TRUE(entriesIn(home.filePath("back")).isEmpty());
    EXPECT_EQ(snapshotTree(QFileInfo(copy).path()), archived);
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(KeepingModes, TamperedArchiveTest,
    testing::Combine(
        testing::Values(ArchivePlace::disk, ArchivePlace::server), testing::ValuesIn(kTamperCases)),
    tamperName);
INSTANTIATE_TEST_SUITE_P(WithoutModes, TamperedArchiveTest,
    testing::Combine(testing::Values(ArchivePlace::exfat), testing::ValuesIn(tamperCasesOnEveryDrive())),
    tamperName);

namespace {

class ProvedRestoreTest : public PlacedArchiveTest, public testing::TestWithParam<ArchivePlace> {
protected:
    void SetUp() override { prepare(GetParam()); }
};

// A project whose items all share one mode, as a folder of scripts may: 0755 for every folder and file.
QString makeOneModeProject(const QString& parent)
{
    const QString root = parent + "/scripts";
    EXPECT_TRUE(QDir().mkpath(root + "/bin"));
    for (const char* name : { "/bin/build.sh", "/bin/run.sh", "/deploy.sh" }) {
        tamperWrite(root + name, "#!/bin/sh\necho run\n", QIODevice::WriteOnly);
        tamperMode(root + name, 0755);
    }
    tamperMode(root + "/bin", 0755);
    tamperMode(root, 0755);
    return root;
}

QString fullPathIn(const QString& root, const QByteArray& path)
{
    return path == "." ? root : root + "/" + QFile::decodeName(path);
}

// Every item of a restored tree belongs to whoever restored it, whoever owned the archive's.
void expectOwnedByRestorer(const QString& root)
{
    for (const auto& [path, item] : snapshotTree(root).asKeyValueRange()) {
        struct stat info { };
        ASSERT_EQ(::lstat(QFile::encodeName(fullPathIn(root, path)).constData(), &info), 0)
            << path.toStdString();
        EXPECT_EQ(info.st_uid, ::getuid()) << path.toStdString();
        EXPECT_EQ(info.st_gid, ::getgid()) << path.toStdString();
    }
}

// Gives every item of `root` to an account that is not the test's, as a server's account would own them.
void giveToAnotherAccount(const QString& root)
{
    for (const auto& [path, item] : snapshotTree(root).asKeyValueRange())
        ASSERT_EQ(::lchown(QFile::encodeName(fullPathIn(root, path)).constData(), 4242, 4242), 0)
            << path.toStdString();
}

const char* const kUnprovedNote = " The archive was made before archives kept a record of what they held, so "
                                  "its content could not be proved to be what was archived.";

std::string restorePlaceName(const testing::TestParamInfo<ArchivePlace>& info)
{
    return placeName(info.param);
}

} // namespace

// Every item shows the same mode on a drive that kept them: the record proved it, so it comes back so,
// and nothing says the archive lost permissions.
TEST_P(ProvedRestoreTest, AFolderWhoseItemsAllShareOneModeComesBackAsArchived)
{
    const QString project = makeOneModeProject(home.filePath("projects"));
    const auto before = snapshotTree(project);
    const std::optional<KeptBeside> recorded = places->archive(project);
    ASSERT_TRUE(recorded && recorded->proof);

    const EventLog restored = restore("scripts", recorded);

    ASSERT_EQ(restored.finished(), home.filePath("back/scripts")) << restored.failure().toStdString();
    EXPECT_EQ(notKeptNote(*restored.finishedEvent()), "");
    EXPECT_EQ(withoutTimes(snapshotTree(home.filePath("back/scripts"))), withoutTimes(before));
}

// The archive's items belong to another account (a server's, a drive written elsewhere): the restored
// project is the restoring user's, so that git trusts it, with a proof or without one (where tar, run as
// root, would keep the owners its stream names unless told not to).
TEST_P(ProvedRestoreTest, TheRestoredProjectBelongsToWhoeverRestoresIt)
{
    if (::geteuid() != 0) MOSSGATE_SKIP_WHEN_REFUSED("giving files to another account needs root");
    const QString project = home.filePath("projects/every kind");
    makeEveryKindTree(project, true);
    const std::optional<KeptBeside> recorded = places->archive(project);
    ASSERT_TRUE(recorded && recorded->proof);
    giveToAnotherAccount(places->copyOf("every kind"));

    const EventLog proved = restore("every kind", recorded);

    ASSERT_TRUE(proved.finishedEvent()) << proved.failure().toStdString();
    expectOwnedByRestorer(home.filePath("back/every kind"));
    EXPECT_EQ(everyKindGitStatus(home.filePath("back/every kind")), "");

    KeptBeside unproved = *recorded;
    unproved.proof = std::nullopt;
    ASSERT_TRUE(QDir(home.filePath("back/every kind")).removeRecursively());
    const EventLog old = restore("every kind", unproved);
    ASSERT_TRUE(old.finishedEvent()) << old.failure().toStdString();
    expectOwnedByRestorer(home.filePath("back/every kind"));
}

// A record made before records kept what the archive proved is restored with its content, each item
// with only its owner's part of the permissions the copy shows, which nothing vouches for; the restore
// says so, and that nothing proved its content.
TEST_P(ProvedRestoreTest, ARecordWithoutAProofRestoresOwnerOnlyAndSaysItsContentWasNotProved)
{
    const QString project = home.filePath("projects/every kind");
    makeEveryKindTree(project, true);
    const auto before = snapshotTree(project);
    std::optional<KeptBeside> recorded = places->archive(project);
    ASSERT_TRUE(recorded && recorded->proof);
    recorded->proof.reset();
    // Widened on the drive by whoever can write there.
    const QString copy = places->copyOf("every kind");
    tamperMode(copy, 0777);
    tamperMode(copy + "/.git/config", 0666);

    const EventLog restored = restore("every kind", recorded);

    ASSERT_TRUE(restored.finishedEvent()) << restored.failure().toStdString();
    EXPECT_TRUE(restored.finishedEvent()->contentUnproved);
    EXPECT_EQ(notKeptNote(*restored.finishedEvent()),
        QString(" Nothing vouches for the permissions the archive shows, so every item kept only the owner's "
                "part of them: other users can neither read nor change anything.")
            + kUnprovedNote);
    const QString back = home.filePath("back/every kind");
    EXPECT_EQ(contentOf(withoutTimes(snapshotTree(back))), contentOf(withoutTimes(before)));
    for (const auto& [path, item] : snapshotTree(back).asKeyValueRange()) {
        struct stat info { };
        ASSERT_EQ(::lstat(QFile::encodeName(fullPathIn(back, path)).constData(), &info), 0);
        if (!S_ISLNK(info.st_mode)) {
            EXPECT_EQ(info.st_mode & 07077, 0) << path.toStdString();
        }
    }
    struct stat top { };
    ASSERT_EQ(::lstat(QFile::encodeName(back).constData(), &top), 0);
    EXPECT_EQ(top.st_mode & 07777, 0700);
}

// A setting planted in the repository's configuration of an archive whose record proved nothing would
// run at the first `git status`: the restore refuses it in words and gives back nothing.
TEST_P(ProvedRestoreTest, ARecordWithoutAProofRefusesAConfigurationThatRunsAProgram)
{
    const QString project = home.filePath("projects/every kind");
    makeEveryKindTree(project, true);
    std::optional<KeptBeside> recorded = places->archive(project);
    ASSERT_TRUE(recorded);
    recorded->proof.reset();
    const QString planted = home.filePath("planted");
    tamperWrite(places->copyOf("every kind") + "/.git/config",
        "[core]\n\tfsmonitor = touch '" + planted.toUtf8() + "'\n", QIODevice::Append);

    const EventLog restored = restore("every kind", recorded);

    EXPECT_EQ(restored.failure(),
        ".git/config sets core.fsmonitor, which makes git run a program (touch '" + planted
            + "'). The archive was made before archives kept a record of what they held, so nothing vouches "
              "for that setting, and nothing was restored. If you did not make it, remove it from the "
              "archive's copy and restore again. The archived copy is untouched.");
    EXPECT_TRUE(entriesIn(home.filePath("back")).isEmpty())
        << entriesIn(home.filePath("back")).join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(planted));
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

namespace {

// What someone who can write to the drive or the server put in the archive's place, or in the place of
// one of its files, and the words that refuse it.
struct SwapCase {
    const char* name;
    // Swaps in the copy `copy`; `home` is the user's home.
    std::function<void(const QString& copy, const QString& home)> swap;
    // The refusal, from how the place names the copy and the size src/main.c was archived with.
    std::function<QString(const QString& shownCopy, const QString& home, qint64 archivedSize)> says;
    bool proved; // whether the record keeps a proof
};

const QString kSwapChanged = QStringLiteral(
    "Someone or something changed it after the archive was made, and it was not restored. The archived copy "
    "is untouched.");

void swapForLink(const QString& copy, const QString& home)
{
    ASSERT_TRUE(QDir().mkpath(home + "/elsewhere/inside"));
    tamperWrite(home + "/elsewhere/inside/.env", "not archived\n", QIODevice::WriteOnly);
    ASSERT_TRUE(QDir(copy).removeRecursively());
    tamperLink(home + "/elsewhere", copy);
}

QString saysLink(const QString& shownCopy, const QString& home, qint64)
{
    return "The archive at " + shownCopy + " is a symbolic link to " + home
        + "/elsewhere, not the folder that was archived, so nothing was restored. The archived copy is "
          "untouched.";
}

const SwapCase kSwapCases[] = {
    { "src/main.c swapped for a 2 GB sparse file",
        [](const QString& copy, const QString&) {
            ASSERT_TRUE(QFile::remove(copy + "/src/main.c"));
            ASSERT_TRUE(QFile(copy + "/src/main.c").open(QIODevice::WriteOnly));
            ASSERT_TRUE(QFile::resize(copy + "/src/main.c", 2LL * 1024 * 1024 * 1024));
        },
        [](const QString&, const QString&, qint64 archivedSize) {
            return "The archive is not what was archived: src/main.c holds other content than was archived "
                   "(2147483648 bytes, where "
                + QString::number(archivedSize) + " bytes were archived). " + kSwapChanged;
        },
        true },
    { "the top folder swapped for a link", swapForLink, saysLink, true },
    { "the top folder swapped for a link in a record without a proof", swapForLink, saysLink, false },
};

class SwappedArchiveTest : public PlacedArchiveTest,
                           public testing::TestWithParam<std::tuple<ArchivePlace, SwapCase>> {
protected:
    void SetUp() override { prepare(std::get<0>(GetParam())); }
};

} // namespace

// The restore lists the archive, without following a link in its place or reading a file, and holds
// the listing against its record before a byte is copied: the target is never even made.
TEST_P(SwappedArchiveTest, IsRefusedBeforeAByteIsWrittenToTheTarget)
{
    const SwapCase& row = std::get<1>(GetParam());
    const QString project = home.filePath("projects/every kind");
    makeEveryKindTree(project, true);
    const qint64 archivedSize = QFileInfo(project + "/src/main.c").size();
    std::optional<KeptBeside> recorded = places->archive(project);
    ASSERT_TRUE(recorded && recorded->proof);
    if (!row.proved) recorded->proof.reset();
    const QString copy = places->copyOf("every kind");
    row.swap(copy, home.path());

    const EventLog restored = restore("every kind", recorded);

    EXPECT_EQ(restored.failure(), row.says(places->shown(copy), home.path(), archivedSize));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("back")))
        << entriesIn(home.filePath("back")).join(", ").toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Places, SwappedArchiveTest,
    testing::Combine(
        testing::Values(ArchivePlace::disk, ArchivePlace::server), testing::ValuesIn(kSwapCases)),
    [](const testing::TestParamInfo<std::tuple<ArchivePlace, SwapCase>>& info) {
        return placeName(std::get<0>(info.param)) + "_" + caseName(std::get<1>(info.param).name);
    });

// A record that names a list of a known size finds a 2 GB file (sparse, so cheap) there: it is refused
// by its size, locally before a byte of it is read, over SSH after one byte more than the list's size.
TEST_P(ProvedRestoreTest, AHugeFileInThePlaceOfTheListIsRefusedByItsSize)
{
    const QString project = home.filePath("projects/every kind");
    makeEveryKindTree(project, true);
    std::optional<KeptBeside> recorded = places->archive(project);
    ASSERT_TRUE(recorded);
    const QString list = KeptModes::pathFor(places->copyOf("every kind"));
    ASSERT_TRUE(QFile(list).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::resize(list, 2LL * 1024 * 1024 * 1024));
    recorded->permissions = true;
    recorded->list = KeptBeside::List { QByteArray(64, '0'), 20, 3, 4096 };

    const EventLog restored = restore("every kind", recorded);

    EXPECT_EQ(restored.failure(),
        "Cannot read the list of permissions and links at " + places->shownList("every kind")
            + ": it is larger than the list the archive wrote, so not the list. The archived copy is "
              "untouched.");
    EXPECT_TRUE(entriesIn(home.filePath("back")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Places, ProvedRestoreTest, testing::Values(ArchivePlace::disk, ArchivePlace::server), restorePlaceName);

namespace {

// Where the tree of every kind is archived, and whether its hard-linked pair comes back apart: a drive
// without hard links (exFAT) keeps a copy of the file for each name, which the restore gives back so.
struct SharedFilesCase {
    ArchivePlace place;
    bool apart;
};

class SharedFilesRestoreTest : public PlacedArchiveTest, public testing::TestWithParam<SharedFilesCase> {
protected:
    void SetUp() override { prepare(GetParam().place); }
};

} // namespace

// The archive's record keeps which names shared one file; the restore compares them with what came
// back, says which came back as separate files, and gives back everything else as it was.
TEST_P(SharedFilesRestoreTest, TheRestoreNamesTheNamesThatNoLongerShareOneFile)
{
    const QString project = home.filePath("projects/every kind");
    makeEveryKindTree(project, true);
    const auto before = withoutTimes(snapshotTree(project));
    const std::optional<KeptBeside> recorded = places->archive(project);
    ASSERT_TRUE(recorded && recorded->proof);
    EXPECT_EQ(recorded->proof->sharedFiles(), (QList<QList<QByteArray>> { { "src/hard-a", "src/hard-b" } }));

    const EventLog restored = restore("every kind", recorded);

    ASSERT_TRUE(restored.finishedEvent()) << restored.failure().toStdString();
    const auto back = withoutTimes(snapshotTree(home.filePath("back/every kind")));
    const QString note = notKeptNote(*restored.finishedEvent());
    const QString said = " These names shared one file when they were archived and came back as separate "
                         "files: src/hard-a and src/hard-b.";
    if (GetParam().apart) {
        EXPECT_EQ(restored.finishedEvent()->sharedFilesApart, QStringList { "src/hard-a and src/hard-b" });
        EXPECT_TRUE(note.contains(said)) << note.toStdString();
        EXPECT_EQ(withoutSharedNames(back), withoutSharedNames(before));
        EXPECT_NE(back, before);
    } else {
        EXPECT_TRUE(restored.finishedEvent()->sharedFilesApart.isEmpty());
        EXPECT_FALSE(note.contains(said)) << note.toStdString();
        EXPECT_EQ(back, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, SharedFilesRestoreTest,
    testing::Values(SharedFilesCase { ArchivePlace::disk, false },
        SharedFilesCase { ArchivePlace::exfat, true }, SharedFilesCase { ArchivePlace::server, false }),
    [](const testing::TestParamInfo<SharedFilesCase>& info) { return placeName(info.param.place); });

TEST(ArchiveProofTest, ItsStoredFormGivesItBackAndNothingElseDecodes)
{
    TempHome home;
    const QString project = home.filePath("every kind");
    makeEveryKindTree(project, false);
    const ArchiveProof proof
        = ArchiveProof::of(CopyDigest::ofTree(project, {}, {}, {}, CopyDigest::Detail::Items), nullptr);
    ASSERT_EQ(proof.items().size(), snapshotTree(project).size());

    EXPECT_EQ(ArchiveProof::decode(proof.encode()), proof);
    EXPECT_EQ(proof.differenceFrom(*ArchiveProof::decode(proof.encode())), std::nullopt);
    EXPECT_EQ(proof.items().value("src/main.c").size, QFileInfo(project + "/src/main.c").size());
    EXPECT_EQ(proof.sharedFiles(), (QList<QList<QByteArray>> { { "src/hard-a", "src/hard-b" } }));
    // One stored before the names that share one file were kept still reads, without them.
    const std::optional<ArchiveProof> ungrouped = ArchiveProof::decode(qCompress(
        QByteArray("mossgate-dadov proof 2\nf 644 3\0a\0", 33) + QByteArray(32, 'h').toHex() + '\0'));
    ASSERT_TRUE(ungrouped);
    EXPECT_EQ(ungrouped->items().value("a").size, 3);
    EXPECT_TRUE(ungrouped->sharedFiles().isEmpty());
    // A proof stored before sizes were kept still reads, without them.
    const QByteArray hash(32, 'h');
    const std::optional<ArchiveProof> unsized = ArchiveProof::decode(
        qCompress(QByteArray("mossgate-dadov proof 1\nd 755\0\0\0f 644\0a\0", 39) + hash.toHex() + '\0'));
    ASSERT_TRUE(unsized);
    EXPECT_EQ(unsized->items().value("a"), (ItemDigest { 'f', 0644, hash, std::nullopt }));
    EXPECT_EQ(ArchiveProof::decode(QByteArray("not a proof")), std::nullopt);
    EXPECT_EQ(ArchiveProof::decode(qCompress(QByteArray("mossgate-dadov proof 1\nf 644\0a\0short\0", 37))),
        std::nullopt);
}
