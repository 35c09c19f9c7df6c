#include "archive/SSHArchiveService.h"
#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/CopiesInProgress.h"
#include "archive/KeptModes.h"
#include "archive/SshConnection.h"
#include "base/Shell.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/EveryKindTree.h"
#include "support/ExfatDrive.h"
#include "support/FakeTools.h"
#include "support/FullDisk.h"
#include "support/RefusedFacility.h"
#include "support/SshServer.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The local half of an upload held in flight: the first 64 KiB of the tar stream go out, then the
// stream waits on `gate` (a FIFO) until the test opens it; `reached` appears when it starts to wait.
struct HeldUpload {
    QString gate;
    QString reached;

    void release() const
    {
        QFile opened(gate);
        EXPECT_TRUE(opened.open(QIODevice::WriteOnly)) << gate.toStdString();
    }
};

// A real server, reached through the tools folder's `ssh`.
class SshTransferTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
        server.installClient(tools);
        project = makeProject(home.filePath("projects"));
    }

    // Keeps what the archive has its record write in `recorded`, when given.
    EventLog archive(
        const QString& folder, const QString& basePath, std::optional<KeptBeside>* recorded = nullptr)
    {
        EventLog log;
        RecordArchive record;
        if (recorded) record = [recorded](const KeptBeside& kept) { *recorded = kept; };
        SSHArchiveService::archive(folder, server.user(), server.host(), basePath, log.sink(), {}, record)
            ->wait();
        return log;
    }

    EventLog restore(const QString& basePath, const QString& name, const QString& destination,
        const std::optional<KeptBeside>& recorded = {})
    {
        EventLog log;
        SSHArchiveService::restore(
            server.user(), server.host(), basePath, name, destination, log.sink(), {}, recorded)
            ->wait();
        return log;
    }

    // Makes the server's counts come after numbers of its own (1, 2 and 3), as a server would answer
    // whose copy differs.
    void falsifyRemoteCounts()
    {
        tools.add("ssh", "case \"$*\" in *'find . -type f'*) printf '1\\n2\\n3\\n';; esac\n" + realClient());
    }

    // Puts `shell` (run by the client's shell, with the remote command in $9) before the real client.
    void changeRemoteCommand(const QByteArray& shell) { tools.add("ssh", shell + "\n" + realClient()); }

    QByteArray realClient()
    {
        if (m_realClient.isEmpty()) {
            QFile real(tools.folder() + "/ssh");
            EXPECT_TRUE(real.open(QIODevice::ReadOnly));
            m_realClient = real.readAll();
        }
        return m_realClient;
    }

    HeldUpload holdUploads()
    {
        const HeldUpload held { home.filePath("upload-gate"), home.filePath("upload-held") };
        EXPECT_EQ(::mkfifo(QFile::encodeName(held.gate).constData(), 0600), 0);
        tools.add("tar",
            QStringLiteral("/usr/bin/tar \"$@\" | { head -c 65536; : >'%1'; cat '%2' >/dev/null; cat; }\n")
                .arg(held.reached, held.gate)
                .toUtf8());
        return held;
    }

    QString description(const QString& remoteFolder) const
    {
        return server.user() + "@" + server.host() + ":" + remoteFolder;
    }

    TempHome home;
    SshServer server;
    FakeTools tools;
    QString project;

private:
    QByteArray m_realClient;
};

} // namespace

TEST_F(SshTransferTest, ArchiveAndRestoreGiveBackTheProjectByteForByte)
{
    const auto before = snapshotTree(project);
    const QString remote = server.home() + "/MossgateArchive/my 'demo' project";

    std::optional<KeptBeside> recorded;
    const EventLog archived = archive(project, "~/MossgateArchive", &recorded);
    EXPECT_TRUE(archived.inOrder());
    ASSERT_EQ(archived.finished(), description("~/MossgateArchive/my 'demo' project"))
        << archived.failure().toStdString();
    // What it waits on first, then what it copies.
    ASSERT_GE(archived.events().size(), 2u);
    EXPECT_EQ(
        std::get<ArchiveEvents::Progress>(archived.events().at(0)).currentPath, "Connecting to 127.0.0.1…");
    const auto progress = std::get<ArchiveEvents::Progress>(archived.events().at(1));
    EXPECT_TRUE(progress.currentPath.startsWith("Copying ")) << progress.currentPath.toStdString();
    EXPECT_TRUE(progress.currentPath.endsWith(" over SSH to 127.0.0.1…"));
    EXPECT_EQ(snapshotTree(remote), before);
    EXPECT_EQ(namesIn(server.home() + "/MossgateArchive"), QStringList { "my 'demo' project" });
    EXPECT_FALSE(QFileInfo::exists(project));
    EXPECT_EQ(snapshotTree(trashedPath(home.dataHome(), "my 'demo' project")), before);

    const EventLog restored
        = restore("~/MossgateArchive", "my 'demo' project", home.filePath("back"), recorded);
    EXPECT_TRUE(restored.inOrder());
    ASSERT_EQ(restored.finished(), home.filePath("back/my 'demo' project"))
        << restored.failure().toStdString();
    EXPECT_EQ(snapshotTree(home.filePath("back/my 'demo' project")), before);
    EXPECT_EQ(namesIn(home.filePath("back")), QStringList { "my 'demo' project" });
    EXPECT_EQ(snapshotTree(remote), before);
}

// The archive is written down while the server's copy bears its name and the original is still here.
TEST_F(SshTransferTest, TheArchiveIsRecordedBeforeItsOriginalGoesToTheTrash)
{
    const QString remote = server.home() + "/MossgateArchive/my 'demo' project";
    bool recorded = false;
    EventLog log;
    SSHArchiveService::archive(project, server.user(), server.host(), "~/MossgateArchive", log.sink(), {},
        [&](const KeptBeside&) {
            recorded = true;
            EXPECT_TRUE(QFileInfo::exists(project + "/big.bin"));
            EXPECT_TRUE(QFileInfo::exists(remote + "/big.bin"));
        })
        ->wait();

    EXPECT_TRUE(recorded);
    EXPECT_EQ(log.finished(), description("~/MossgateArchive/my 'demo' project"))
        << log.failure().toStdString();
    EXPECT_FALSE(QFileInfo::exists(project));
}

// The archive list lives on a disk of its own that is full, as a full home volume would be.
TEST_F(SshTransferTest, AnArchiveListThatCannotBeSavedKeepsTheServersCopyAndTheOriginal)
{
    FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    ASSERT_TRUE(disk.fill());
    const auto before = snapshotTree(project);
    const QString remote = server.home() + "/MossgateArchive/my 'demo' project";
    EventLog log;
    SSHArchiveService::archive(project, server.user(), server.host(), "~/MossgateArchive", log.sink(), {},
        recordingInto(disk.filePath("archive-catalog.json"), project, remote))
        ->wait();

    EXPECT_TRUE(log.inOrder());
    EXPECT_EQ(log.failure(),
        "Not enough space to save the archive list. The copy is verified and is at "
            + description("~/MossgateArchive/my 'demo' project")
            + ", but not in the archive list; archiving the project again there removes it first, as the "
              "next "
              "start does. Original left untouched.");
    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_EQ(snapshotTree(remote), before);
    EXPECT_FALSE(QFileInfo::exists(trashedPath(home.dataHome(), "my 'demo' project")));
}

TEST_F(SshTransferTest, NamesThatLookLikeOptionsRunNothing)
{
    const QString hostile = home.filePath("projects/--checkpoint-action=exec=touch HACKED");
    const QString base = server.home() + "/-rf";
    ASSERT_TRUE(QDir().rename(project, hostile));

    const EventLog archived = archive(hostile, base + "/");
    ASSERT_EQ(archived.finished(), description(base + "/--checkpoint-action=exec=touch HACKED"))
        << archived.failure().toStdString();
    const EventLog restored = restore(base, "--checkpoint-action=exec=touch HACKED", home.filePath("back"));
    ASSERT_EQ(restored.finished(), home.filePath("back/--checkpoint-action=exec=touch HACKED"))
        << restored.failure().toStdString();

    for (const QString& folder : { home.filePath("projects"), base, home.filePath("back"), server.home() })
        EXPECT_FALSE(QFileInfo::exists(folder + "/HACKED")) << folder.toStdString();
}

TEST_F(SshTransferTest, AnExistingRemoteFolderStopsTheArchive)
{
    ASSERT_TRUE(QDir().mkpath(server.home() + "/A/my 'demo' project"));
    const EventLog archived = archive(project, server.home() + "/A");
    EXPECT_EQ(archived.failure(),
        description(server.home() + "/A/my 'demo' project")
            + " already exists. Nothing was copied; look at what is there, then move or rename it, or choose "
              "another folder.");
    EXPECT_TRUE(QFileInfo::exists(project + "/big.bin"));
    EXPECT_EQ(namesIn(server.home() + "/A"), QStringList { "my 'demo' project" });
}

TEST_F(SshTransferTest, ALocalTarFailureFailsTheCopyAndRemovesIt)
{
    tools.add("tar", "/usr/bin/tar \"$@\"; exit 2\n");
    const EventLog archived = archive(project, server.home() + "/A");
    EXPECT_TRUE(archived.failure().startsWith("Copy failed (exit 2)")) << archived.failure().toStdString();
    EXPECT_TRUE(QFileInfo::exists(project + "/big.bin"));
    EXPECT_TRUE(namesIn(server.home() + "/A").isEmpty());
}

// Each row makes the server's side of the check go wrong; the original and the server's copy stay.
struct ServerCheckCase {
    const char* name;
    // Shell run by the client before it connects: it may change the remote command, $9, and run the
    // real client as REAL.
    const char* client;
    const char* failure; // how the message begins after "Verification failed: "
};

class ServerCheckTest : public SshTransferTest, public testing::WithParamInterface<ServerCheckCase> { };

TEST_P(ServerCheckTest, FailsInWordsAndKeepsBothCopies)
{
    const auto before = snapshotTree(project);
    const QString base = server.home() + "/A";
    changeRemoteCommand(QByteArray(GetParam().client)
                            .replace("BASE", Shell::quote(base).toUtf8())
                            .replace("REAL", realClient().replace("exec ", "").trimmed()));

    const EventLog archived = archive(project, base);

    EXPECT_TRUE(archived.inOrder());
    const QString kept
        = ". Remote copy kept at " + server.user() + "@127.0.0.1:" + base + "/.my 'demo' project.partial-";
    EXPECT_TRUE(archived.failure().startsWith(QString("Verification failed: ") + GetParam().failure + kept))
        << archived.failure().toStdString();
    EXPECT_TRUE(archived.failure().endsWith(", original untouched.")) << archived.failure().toStdString();
    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_FALSE(QFileInfo::exists(base + "/my 'demo' project"));
    ASSERT_EQ(namesIn(base).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(base + "/" + namesIn(base).first() + "/my 'demo' project/big.bin"));
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty())
        << "a copy kept for the user is not removed at start-up";
}

INSTANTIATE_TEST_SUITE_P(Rows, ServerCheckTest,
    testing::Values(
        ServerCheckCase { "a byte flipped after the upload",
            R"sh(case "$9" in *'-xpf -'*) set -- "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "tar() { command tar \"\$@\" )sh"
            R"sh(&& find BASE -name big.bin -exec sh -c 'printf y | dd of=\"\$1\" bs=1 seek=1000 conv=notrunc )sh"
            R"sh(2>/dev/null' _ {} \; ; }; $9";; esac)sh",
            "big.bin differs from the original" },
        ServerCheckCase { "no hashing tool on the server",
            R"sh(case "$9" in *SHA256*) set -- "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" )sh"
            R"sh("$(printf '%s' "$9" | sed 's/command -v sha/command -v absent-sha/g')";; esac)sh",
            "neither sha256sum nor shasum is installed on the server" },
        ServerCheckCase { "an unreadable answer",
            R"sh(case "$9" in *SHA256*) REAL >/dev/null; printf 'not a digest'; exit 0;; esac)sh",
            "unexpected answer from the server" }),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(SshTransferTest, AServerWithOnlyShasumVerifiesTheCopy)
{
    changeRemoteCommand(
        R"sh(case "$9" in *SHA256*) set -- "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" )sh"
        R"sh("$(printf '%s' "$9" | sed 's/command -v sha256sum/command -v absent-sha256sum/')";; esac)sh");
    QFile odd(project + "/back\\slash\nnewline.txt");
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    odd.write("odd");
    odd.close();
    const QString base = server.home() + "/A";

    const EventLog archived = archive(project, base);

    EXPECT_EQ(archived.finished(), description(base + "/my 'demo' project"))
        << archived.failure().toStdString();
}

// Names that a word split or an unescaped line would break, among enough files that the server hashes
// them in several processes at once.
void addOddlyNamedFiles(const QString& project)
{
    ASSERT_TRUE(QDir().mkpath(project + "/many"));
    for (int i = 0; i < 64; ++i) {
        QFile file(project + "/many/" + QString::number(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(i));
    }
    for (const QString& name : { QString("-n\nnew line.txt"), QString("--"), QString(" lead * space") }) {
        QFile file(project + "/many/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("odd");
    }
}

TEST_F(SshTransferTest, OddNamesAreHashedByTheServersParallelHashing)
{
    addOddlyNamedFiles(project);
    const QString base = server.home() + "/A";

    const EventLog archived = archive(project, base);

    EXPECT_EQ(archived.finished(), description(base + "/my 'demo' project"))
        << archived.failure().toStdString();
}

// The tree of every kind to a server that holds all of it and back: its hard-linked pair stays one file.
TEST_F(SshTransferTest, TheTreeOfEveryKindComesBackWithItsHardLinkedPairAsOneFile)
{
    const QString everyKind = home.filePath("projects/every kind");
    makeEveryKindTree(everyKind, true);
    const auto before = snapshotTree(everyKind);
    const QString base = server.home() + "/A";

    std::optional<KeptBeside> recorded;
    const EventLog archived = archive(everyKind, base, &recorded);
    ASSERT_EQ(archived.finished(), description(base + "/every kind")) << archived.failure().toStdString();
    EXPECT_EQ(notKeptNote(*archived.finishedEvent()), "");
    EXPECT_EQ(snapshotTree(base + "/every kind"), before);
    const EventLog restored = restore(base, "every kind", home.filePath("back"), recorded);

    ASSERT_EQ(restored.finished(), home.filePath("back/every kind")) << restored.failure().toStdString();
    EXPECT_EQ(snapshotTree(home.filePath("back/every kind")), before);
    EXPECT_EQ(everyKindGitStatus(home.filePath("back/every kind")), "");
}

// A documentation tree in Chinese: each distinct character is one trial of the server's names, more
// than a command line can hold.
TEST_F(SshTransferTest, AFolderWhoseNamesHoldAThousandDistinctCjkCharactersIsArchived)
{
    const QString docs = home.filePath("projects/docs");
    ASSERT_TRUE(QDir().mkpath(docs));
    for (char32_t first = 0x4E00; first < 0x4E00 + 1000; first += 25) {
        QString name;
        for (char32_t character = first; character < first + 25; ++character)
            name += QString::fromUcs4(&character, 1);
        QFile file(docs + "/" + name + ".md");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_EQ(file.write(name.toUtf8()), name.toUtf8().size());
    }
    const auto before = snapshotTree(docs);
    const QString base = server.home() + "/A";

    const EventLog archived = archive(docs, base);

    ASSERT_EQ(archived.finished(), description(base + "/docs")) << archived.failure().toStdString();
    EXPECT_EQ(snapshotTree(base + "/docs"), before);
}

TEST_F(SshTransferTest, AByteFlippedInAnOddlyNamedFileIsNamed)
{
    addOddlyNamedFiles(project);
    const QString base = server.home() + "/A";
    changeRemoteCommand(
        QByteArray(R"sh(case "$9" in *'-xpf -'*) set -- "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" )sh"
                   R"sh("tar() { command tar \"\$@\" && find BASE -name '-n*' -exec sh -c )sh"
                   R"sh('printf y | dd of=\"\$1\" bs=1 conv=notrunc 2>/dev/null' _ {} \; ; }; $9";; esac)sh")
            .replace("BASE", Shell::quote(base).toUtf8()));

    const EventLog archived = archive(project, base);

    EXPECT_TRUE(archived.failure().startsWith(
        "Verification failed: many/-n\nnew line.txt differs from the original. Remote copy kept at "))
        << archived.failure().toStdString();
    EXPECT_TRUE(QFileInfo::exists(project + "/many/-n\nnew line.txt"));
}

TEST_F(SshTransferTest, ARefusedRenameGivesTheServersOwnWords)
{
    const QString base = server.home() + "/A";
    changeRemoteCommand(
        R"sh(case "$9" in *PLACED*) set -- "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" )sh"
        R"sh("$(printf '%s' "$9" | sed 's/mv -T --/mv -T -- \/nonexistent-place/')";; esac)sh");

    const EventLog archived = archive(project, base);

    EXPECT_TRUE(archived.failure().startsWith("The server could not rename the copy: mv: "))
        << archived.failure().toStdString();
    EXPECT_TRUE(QFileInfo::exists(project + "/big.bin"));
}

// A `sync` on the server that fails as a disk that cannot write would, in the remote command that
// names `when`: the archive fails in the server's words, the copy stays there and the original here.
struct ServerSyncCase {
    const char* name;
    const char* when;
    bool placed; // whether the copy already bears its final name
};

class ServerSyncTest : public SshTransferTest, public testing::WithParamInterface<ServerSyncCase> { };

TEST_P(ServerSyncTest, KeepsTheOriginalAndTheCopy)
{
    const auto before = snapshotTree(project);
    const QString base = server.home() + "/A";
    changeRemoteCommand(QByteArray(
        R"sh(case "$9" in *WHEN*) set -- "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" )sh"
        R"sh("sync() { echo 'sync: error syncing: Input/output error' >&2; return 1; }; $9";; esac)sh")
                            .replace("WHEN", GetParam().when));

    const EventLog archived = archive(project, base);

    EXPECT_TRUE(archived.inOrder());
    const QString copy = base + "/my 'demo' project";
    const QString said
        = "The server could not write the copy to disk: sync: error syncing: Input/output error. ";
    if (GetParam().placed) {
        EXPECT_EQ(archived.failure(), said + "The copy is at " + description(copy) + ", original untouched.");
        EXPECT_TRUE(QFileInfo::exists(copy + "/big.bin"));
    } else {
        EXPECT_TRUE(archived.failure().startsWith(said + "Remote copy kept at " + server.user()
            + "@127.0.0.1:" + base + "/.my 'demo' project.partial-"))
            << archived.failure().toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty())
        << "a copy kept for the user is not removed at start-up";
}

INSTANTIATE_TEST_SUITE_P(Rows, ServerSyncTest,
    testing::Values(ServerSyncCase { "the copy written to disk before it is hashed", "SHA256", false },
        ServerSyncCase { "the final name written to disk after the rename", "PLACED", true }),
    [](const auto& info) { return caseName(info.param.name); });

// A server folder that holds no links, so that a list goes beside the copy; that list cannot take its
// name, taken before the archive or refused when the copy has just taken its own. The failure names
// what happened, and a list left in the hidden folder stays recorded. In `failure`, %1 stands for
// "user@host:" and the base folder, `*` for the hidden folder's random part.
struct ListNameCase {
    const char* name;
    bool listNameTaken;
    const char* placing; // run by the client's shell before the rename's remote command
    const char* failure;
    bool copyPlaced;
    qsizetype stillRecorded;
};

class ListNameTest : public SshTransferTest, public testing::WithParamInterface<ListNameCase> { };

TEST_P(ListNameTest, SaysWhichNameFailedAndKeepsTheOriginal)
{
    const auto before = snapshotTree(project);
    const QString base = server.home() + "/A";
    const QString list = KeptModes::pathFor(base + "/my 'demo' project");
    if (GetParam().listNameTaken) {
        ASSERT_TRUE(QDir().mkpath(base));
        QFile taken(list);
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly) && taken.write("another list") == 12);
    }
    changeRemoteCommand(
        QByteArray(R"sh(case "$9" in *LINKS*) set -- "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" )sh"
                   R"sh("ln() { return 1; }; $9";; *PLACED*) set -- "$1" "$2" "$3" "$4" "$5" "$6" "$7" )sh"
                   R"sh("$8" "PLACING $9";; esac)sh")
            .replace("PLACING", GetParam().placing));

    const EventLog archived = archive(project, base);

    EXPECT_TRUE(archived.inOrder());
    const QStringList failure = QString(GetParam().failure).arg(description(base)).split('*');
    ASSERT_EQ(failure.size(), 2);
    EXPECT_TRUE(archived.failure().startsWith(failure[0]) && archived.failure().endsWith(failure[1]))
        << archived.failure().toStdString();
    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_EQ(QFileInfo::exists(base + "/my 'demo' project/big.bin"), GetParam().copyPlaced);
    if (GetParam().listNameTaken) {
        QFile taken(list);
        ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
        EXPECT_EQ(taken.readAll(), "another list");
    }
    const QList<CopiesInProgress::Copy> recorded = CopiesInProgress().copies();
    ASSERT_EQ(recorded.size(), GetParam().stillRecorded);
    if (!recorded.isEmpty()) {
        EXPECT_TRUE(QFileInfo::exists(recorded.first().path + "/my 'demo' project.kept-modes"));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ListNameTest,
    testing::Values(ListNameCase { "the list's name taken before the archive", true, "",
                        "%1/my 'demo' project.kept-modes already exists. Remote copy kept at %1/.my 'demo' "
                        "project.partial-*, original untouched.",
                        false, 0 },
        ListNameCase { "the list's rename refused after the copy's", false,
            R"sh(mv() { case \"\$4\" in *.kept-modes) echo 'mv: cannot move: Read-only file system' >&2; )sh"
            R"sh(return 1;; esac; command mv \"\$@\"; };)sh",
            "The server could not name the list of permissions and links %1/my 'demo' project.kept-modes: "
            "mv: cannot move: Read-only file system. The copy is at %1/my 'demo' project; the list stays at "
            "%1/.my 'demo' project.partial-*/my 'demo' project.kept-modes until the next start removes it. "
            "Original left untouched.",
            true, 1 }),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(SshTransferTest, ACancelledUploadLeavesTheOriginalAndNothingOnTheServer)
{
    const HeldUpload held = holdUploads();
    const auto before = snapshotTree(project);
    const QString base = server.home() + "/A";
    EventLog log;
    const auto run = SSHArchiveService::archive(project, server.user(), server.host(), base, log.sink());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(held.reached); }, 60000));
    run->cancel();
    run->wait();

    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_TRUE(namesIn(base).isEmpty()) << namesIn(base).join(", ").toStdString();
}

TEST_F(SshTransferTest, AKilledUploadIsRemovedFromTheServerAtTheNextStart)
{
    const auto before = snapshotTree(project);
    const QString base = server.home() + "/A";
    const QString sent = home.filePath("sent");
    // The upload stops after its first 4 MiB and never ends, so the kill comes in the middle of it.
    changeRemoteCommand(
        QByteArray(R"sh(case "$9" in *'-xpf -'*) { head -c 4194304; : >SENT; exec sleep infinity; } | )sh")
            .replace("SENT", Shell::quote(sent).toUtf8())
        + realClient().replace("exec ", "") + ";; esac");
    ArchiveHelper application({ "ssh", project, server.user(), server.host(), base });
    ASSERT_TRUE(application.waitUntilCopying());
    for (int i = 0; i < 6000 && !QFileInfo::exists(sent); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(sent));
    const QList<CopiesInProgress::Copy> recorded = CopiesInProgress().copies();
    ASSERT_EQ(recorded.size(), 1);
    application.killEverything();
    ASSERT_EQ(namesIn(base).size(), 1) << "the partial copy is on the server";

    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();

    ASSERT_EQ(cleanup.removed.size(), 1) << cleanup.left.join("\n").toStdString();
    EXPECT_TRUE(
        cleanup.removed.first().startsWith(server.user() + "@127.0.0.1:" + recorded.first().path + " ("))
        << cleanup.removed.first().toStdString();
    EXPECT_TRUE(namesIn(base).isEmpty()) << namesIn(base).join(", ").toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    EXPECT_EQ(snapshotTree(project), before);
}

// A crash ends only the application: the shell, tar and ssh of its upload must end with it, or they go
// on filling the hidden copy that the next start is to remove; and no file of its run stays in the
// temporary folder.
TEST_F(SshTransferTest, AKilledUploadsPipelineEndsWithItAndTheNextStartRemovesTheCopy)
{
    const QString base = server.home() + "/A";
    const QString sent = home.filePath("sent");
    const QString temporary = home.makeDir("tmp");
    // The upload sends its first 4 MiB, then never ends on its own.
    changeRemoteCommand(
        QByteArray(R"sh(case "$9" in *'-xpf -'*) { head -c 4194304; : >SENT; exec sleep infinity; } | )sh")
            .replace("SENT", Shell::quote(sent).toUtf8())
        + realClient().replace("exec ", "") + ";; esac");
    const std::optional<QByteArray> ownTemporary
        = qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    qputenv("TMPDIR", QFile::encodeName(temporary));
    ArchiveHelper application({ "ssh", project, server.user(), server.host(), base });
    if (ownTemporary)
        qputenv("TMPDIR", *ownTemporary);
    else
        qunsetenv("TMPDIR");
    ASSERT_TRUE(application.waitUntilCopying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(sent); }, 60000));

    application.killAlone();

    EXPECT_EQ(application.leftAfterAMinute(), QStringList {});
    EXPECT_EQ(namesIn(temporary), QStringList {});
    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();
    EXPECT_EQ(cleanup.removed.size(), 1) << cleanup.left.join("\n").toStdString();
    EXPECT_TRUE(namesIn(base).isEmpty()) << namesIn(base).join(", ").toStdString();
}

TEST_F(SshTransferTest, ACopyOnAServerThatIsGoneStaysRecordedAndIsNamed)
{
    const CopiesInProgress copies;
    const CopiesInProgress::Copy copy { "/srv/.demo.partial-0123456789ab", "me", "127.0.0.1" };
    static_cast<void>(copies.add(copy)); // its owner is gone at once
    tools.add("ssh", "echo 'ssh: connect to host 127.0.0.1 port 22: Connection refused' >&2; exit 255\n");

    const CopiesInProgress::Cleanup cleanup = copies.cleanUp();

    EXPECT_EQ(cleanup.left,
        QStringList {
            "me@127.0.0.1:/srv/.demo.partial-0123456789ab: The server 127.0.0.1 did not answer: it refused "
            "the connection, as a computer where no SSH server runs does" });
    EXPECT_EQ(copies.copies(), QList { copy });
}

// A server folder on a USB stick (exFAT shows every mode as 777 and holds no links): the server finds
// that out before it unpacks, the copy is proved by all else it holds, and the run says what was not
// kept; the links stay with the original in the Trash. A restore onto such a stick here does the same.
TEST_F(SshTransferTest, AnArchiveAndARestoreOnAnExfatDriveFinishWithoutWhatTheDriveCannotHold)
{
    ExfatDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    const QString toStick = makeStickProject(home.filePath("one"));
    const QString toServer = makeStickProject(home.filePath("two"));
    const auto before = snapshotTree(toStick);
    const auto withLinks = snapshotTree(project);
    QMap<QByteArray, QString> withoutLinks = contentOf(withLinks);
    withoutLinks.removeIf([](const auto& item) { return item.value().startsWith("link "); });
    const QString onStick = drive.path() + "/MossgateArchive";
    const QString onServer = server.home() + "/MossgateArchive";

    const EventLog archived = archive(toStick, onStick);
    const EventLog linksLeft = archive(project, onStick);
    ASSERT_EQ(archive(toServer, onServer).finished(), description(onServer + "/stick demo"));
    const EventLog restored = restore(onServer, "stick demo", drive.path() + "/back");

    for (const EventLog* log : { &archived, &linksLeft, &restored }) {
        const std::optional<ArchiveEvents::Finished> finished = log->finishedEvent();
        ASSERT_TRUE(finished) << log->failure().toStdString();
        EXPECT_FALSE(finished->permissionsKept) << finished->destinationDescription.toStdString();
        EXPECT_EQ(finished->linksLeftOut, log == &linksLeft ? 3 : 0);
    }
    EXPECT_EQ(contentOf(snapshotTree(onStick + "/stick demo")), contentOf(before));
    EXPECT_EQ(contentOf(snapshotTree(onStick + "/my 'demo' project")), withoutLinks);
    EXPECT_EQ(namesIn(onStick),
        QStringList(
            { "my 'demo' project", "my 'demo' project.kept-modes", "stick demo", "stick demo.kept-modes" }));
    EXPECT_FALSE(QFileInfo::exists(toStick));
    EXPECT_EQ(snapshotTree(trashedPath(home.dataHome(), "my 'demo' project")), withLinks);
    EXPECT_EQ(contentOf(snapshotTree(drive.path() + "/back/stick demo")), contentOf(before));
    EXPECT_EQ(snapshotTree(onServer + "/stick demo"), before) << "the server's own disk keeps the modes";
}

// A folder's setgid bit, which no restore gives back, and a folder anyone may write to, whose sticky bit
// a restore keeps, as without it anyone could delete or rename the others' files there: on a USB stick
// (exFAT keeps no modes: the list beside the copy keeps 2775 and 1777) here and behind a server alike,
// the archive names the bit left out, and the restore names it and the sticky bit it gave back.
TEST_F(SshTransferTest, ASetgidBitIsLeftOutAndAStickyFolderComesBackNoWiderThanItWas)
{
    ExfatDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    const QString local = makeStickProject(home.filePath("local"));
    const QString overSsh = makeStickProject(home.filePath("ssh"));
    for (const QString& made : { local, overSsh }) {
        ASSERT_TRUE(QDir().mkpath(made + "/shared"));
        ASSERT_EQ(::chmod(QFile::encodeName(made + "/shared").constData(), 02775), 0);
        ASSERT_TRUE(QDir().mkpath(made + "/tmp"));
        ASSERT_EQ(::chmod(QFile::encodeName(made + "/tmp").constData(), 01777), 0);
    }
    const QStringList named { "the setgid bit of shared (2775)" };
    const QStringList sticky { "the sticky bit of tmp (1777)" };

    std::optional<KeptBeside> sshRecord;
    const EventLog sshArchived = archive(overSsh, drive.path() + "/ssh", &sshRecord);
    EventLog localArchived;
    std::optional<KeptBeside> localRecord;
    ArchiveService::TransferSeams seams;
    seams.record = [&localRecord](const KeptBeside& kept) { localRecord = kept; };
    ArchiveService::transfer(local, drive.path() + "/local", true, localArchived.sink(), seams)->wait();
    const EventLog sshRestored
        = restore(drive.path() + "/ssh", "stick demo", home.filePath("back/ssh"), sshRecord);
    EventLog localRestored;
    ArchiveService::transfer(drive.path() + "/local/stick demo", home.filePath("back/local"), false,
        localRestored.sink(), {}, localRecord)
        ->wait();

    for (const EventLog* log : std::initializer_list<const EventLog*> {
             &sshArchived, &localArchived, &sshRestored, &localRestored }) {
        const std::optional<ArchiveEvents::Finished> finished = log->finishedEvent();
        ASSERT_TRUE(finished) << log->failure().toStdString();
        const bool restored = log == &sshRestored || log == &localRestored;
        EXPECT_EQ(finished->specialModesLeftOut, named) << finished->destinationDescription.toStdString();
        EXPECT_EQ(finished->stickyBitsKept, restored ? sticky : QStringList {})
            << finished->destinationDescription.toStdString();
        EXPECT_TRUE(notKeptNote(*finished).contains(named.first())) << notKeptNote(*finished).toStdString();
        EXPECT_EQ(notKeptNote(*finished).contains(sticky.first()), restored)
            << notKeptNote(*finished).toStdString();
    }
    for (const char* back : { "back/ssh/stick demo", "back/local/stick demo" })
        for (const auto& [folder, mode] : { std::pair { "/shared", 0775u }, std::pair { "/tmp", 01777u } }) {
            struct stat info { };
            ASSERT_EQ(::lstat(QFile::encodeName(home.filePath(back) + folder).constData(), &info), 0) << back;
            EXPECT_EQ(info.st_mode & 07777, mode) << back << folder;
        }
}

// A server folder on a USB stick: names the stick takes for one, or whose characters it refuses, are
// tried there before anything is sent, and named; a file with a second name arrives as two files, as a
// local copy on such a stick makes it.
TEST_F(SshTransferTest, OnAnExfatDriveRefusedNamesStopTheArchiveAndHardLinksArrive)
{
    ExfatDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    const QString refused = makeStickProject(home.filePath("one"));
    const QString refusal = addNamesAStickRefuses(refused);
    const QString linked = makeStickProject(home.filePath("two"));
    ASSERT_EQ(::link(QFile::encodeName(linked + "/big.bin").constData(),
                  QFile::encodeName(linked + "/src/same.bin").constData()),
        0);
    const auto refusedBefore = snapshotTree(refused);
    const auto linkedBefore = snapshotTree(linked);
    const QString base = drive.path() + "/A";

    const EventLog stopped = archive(refused, base);
    const EventLog archived = archive(linked, base);

    EXPECT_EQ(stopped.failure(), refusal);
    EXPECT_EQ(snapshotTree(refused), refusedBefore);
    ASSERT_EQ(archived.finished(), description(base + "/stick demo")) << archived.failure().toStdString();
    EXPECT_EQ(contentOf(snapshotTree(base + "/stick demo")), withoutSharedNames(contentOf(linkedBefore)));
    EXPECT_TRUE(archived.finishedEvent()->hardLinksSplit);
    EXPECT_EQ(namesIn(base), (QStringList { "stick demo", "stick demo.kept-modes" }))
        << "the refused archive left nothing";
}

// A project whose own name the server's folder refuses, as an exFAT drive does (it says "No such file
// or directory") or a driver that says "Operation not permitted" (the server's `mkdir` stands in for
// it): the archive says so in the words of the cause, with or without links to probe for first, and
// leaves nothing on the server.
struct OwnNameCase {
    const char* name;
    bool onExfat; // else on the server's own disk, whose mkdir refuses names with ':' (EPERM)
    bool withLink;
};

class SshOwnNameTest : public SshTransferTest, public testing::WithParamInterface<OwnNameCase> { };

TEST_P(SshOwnNameTest, IsRefusedInTheWordsOfTheCause)
{
    std::optional<ExfatDrive> drive;
    QString base = server.home() + "/A";
    if (GetParam().onExfat) {
        drive.emplace();
        if (!drive->isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive->skipReason().toStdString());
        base = drive->path() + "/A";
    } else {
        QFile mkdir(server.binFolder() + "/mkdir");
        ASSERT_TRUE(mkdir.open(QIODevice::WriteOnly));
        mkdir.write("#!/bin/sh\nfor a; do case \"$a\" in *:*) echo \"mkdir: cannot create directory '$a': "
                    "Operation not permitted\" >&2; exit 1;; esac; done\nexec /bin/mkdir \"$@\"\n");
        mkdir.close();
        ASSERT_TRUE(mkdir.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString folder = home.filePath("projects/a:b");
    ASSERT_TRUE(QDir().mkpath(folder + "/src"));
    makeFile(folder + "/src/main.c", 10);
    if (GetParam().withLink) {
        ASSERT_TRUE(QFile::link("main.c", folder + "/src/link"));
    }
    const auto before = snapshotTree(folder);

    const EventLog log = archive(folder, base);

    EXPECT_EQ(log.failure(),
        "Nothing was copied, as this drive cannot hold the name a:b. Rename the folder and try again.");
    EXPECT_EQ(snapshotTree(folder), before);
    EXPECT_TRUE(namesIn(base).isEmpty()) << namesIn(base).join(", ").toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, SshOwnNameTest,
    testing::Values(OwnNameCase { "an exFAT drive", true, false },
        OwnNameCase { "an exFAT drive, with a link to probe for", true, true },
        OwnNameCase { "a driver that says EPERM", false, false },
        OwnNameCase { "a driver that says EPERM, with a link to probe for", false, true }),
    [](const auto& info) { return caseName(info.param.name); });

// A server whose `sync` takes no options or operands (coreutils before 8.24, some BusyBox builds):
// the whole system's sync writes the copy, and its status counts.
struct OldSyncCase {
    const char* name;
    const char* wholeSystemSync; // what the old sync does when called as it must be
    bool finishes;
};

class OldSyncTest : public SshTransferTest, public testing::WithParamInterface<OldSyncCase> { };

TEST_P(OldSyncTest, SyncsTheWholeSystemAndChecksIt)
{
    const QString calls = home.filePath("sync-calls");
    const QString sync = server.binFolder() + "/sync";
    QFile script(sync);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral(
        "#!/bin/sh\nprintf '[%s]\\n' \"$*\" >>'%1'\n[ \"$1\" = -- ] && shift\n"
        "if [ $# -gt 0 ]; then case $1 in -?*) echo \"sync: invalid option -- '${1#-}'\" >&2;; "
        "*) echo \"sync: extra operand '$1'\" >&2;; esac; "
        "echo \"Try 'sync --help' for more information.\" >&2; exit 1; fi\n%2\n")
                     .arg(calls, QString::fromUtf8(GetParam().wholeSystemSync))
                     .toUtf8());
    script.close();
    ASSERT_EQ(::chmod(QFile::encodeName(sync).constData(), 0755), 0);
    const auto before = snapshotTree(project);
    const QString base = server.home() + "/A";

    const EventLog archived = archive(project, base);

    if (GetParam().finishes) {
        EXPECT_EQ(archived.finished(), description(base + "/my 'demo' project"))
            << archived.failure().toStdString();
        EXPECT_EQ(snapshotTree(base + "/my 'demo' project"), before);
    } else {
        EXPECT_TRUE(archived.failure().startsWith(
            "The server could not write the copy to disk: sync: error syncing: Input/output error. "))
            << archived.failure().toStdString();
        EXPECT_EQ(snapshotTree(project), before);
    }
    QFile called(calls);
    ASSERT_TRUE(called.open(QIODevice::ReadOnly));
    EXPECT_TRUE(called.readAll().split('\n').contains("[]")) << "the whole system was synced";
}

INSTANTIATE_TEST_SUITE_P(Rows, OldSyncTest,
    // It stands for the whole system's write: a real one waits on every mount of this machine, also on a
    // stopped one that another test left.
    testing::Values(OldSyncCase { "a sync that writes everything", "exit 0", true },
        OldSyncCase {
            "a sync that fails", "echo 'sync: error syncing: Input/output error' >&2; exit 1", false }),
    [](const auto& info) { return caseName(info.param.name); });

TEST_F(SshTransferTest, ARestoreThatDiffersFromTheArchiveIsDiscarded)
{
    const QString base = server.home() + "/A";
    ASSERT_EQ(archive(project, base).finished(), description(base + "/my 'demo' project"));
    falsifyRemoteCounts();

    const EventLog restored = restore(base, "my 'demo' project", home.filePath("back"));
    EXPECT_TRUE(restored.inOrder());
    EXPECT_EQ(restored.failure(),
        "Verification failed: the restored copy does not match the archive. The "
        "archived copy is untouched.");
    EXPECT_TRUE(namesIn(home.filePath("back")).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(base + "/my 'demo' project/big.bin"));
}

// What came over is held against the record item by item, not only against the server's sums: a file
// changed on its way is named, and nothing is restored.
TEST_F(SshTransferTest, ARestoredCopyThatDiffersFromTheProofNamesTheFile)
{
    const QString base = server.home() + "/A";
    std::optional<KeptBeside> recorded;
    ASSERT_EQ(archive(project, base, &recorded).finished(), description(base + "/my 'demo' project"));
    ASSERT_TRUE(recorded && recorded->proof);
    tools.add("tar", "/usr/bin/tar \"$@\" || exit; printf x >>\"$2/my 'demo' project/src/main.cpp\"\n");

    const EventLog restored = restore(base, "my 'demo' project", home.filePath("back"), recorded);

    EXPECT_EQ(restored.failure(),
        "The archive is not what was archived: src/main.cpp holds other content than was archived (15 bytes, "
        "where 14 bytes were archived). Someone or something changed it after the archive was made, and it "
        "was not restored. The archived copy is untouched.");
    EXPECT_TRUE(namesIn(home.filePath("back")).isEmpty());
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

TEST_F(SshTransferTest, RestoreRefusesAnExistingTargetAndAMissingArchive)
{
    ASSERT_TRUE(QDir().mkpath(home.filePath("back/demo")));
    EXPECT_EQ(restore(server.home(), "demo", home.filePath("back")).failure(),
        home.filePath("back/demo") + " already exists.");

    const QString missing = restore(server.home(), "absent", home.filePath("back")).failure();
    EXPECT_TRUE(missing.startsWith("The archive is not reachable on 127.0.0.1: ssh failed (exit "))
        << missing.toStdString();
    EXPECT_EQ(namesIn(home.filePath("back")), QStringList { "demo" });
}

// Refused requests never start ssh: the `ssh` here only leaves a mark.
struct SshRefusalCase {
    const char* name;
    const char* user;
    const char* host;
    const char* basePath;
    const char* folderName; // restore only when set
};

class SshRefusalTest : public testing::TestWithParam<SshRefusalCase> { };

TEST_P(SshRefusalTest, FailsOnceAndRunsNothing)
{
    TempHome home;
    FakeTools tools;
    const QString mark = home.filePath("ran");
    tools.add("ssh", ("touch '" + mark + "'\n").toUtf8());
    tools.add("tar", ("touch '" + mark + "'\n").toUtf8());
    const QString project = home.makeDir("demo");
    const SshRefusalCase& row = GetParam();
    EventLog log;
    const auto run = row.folderName
        ? SSHArchiveService::restore(
            row.user, row.host, row.basePath, row.folderName, home.filePath("back"), log.sink())
        : SSHArchiveService::archive(project, row.user, row.host, row.basePath, log.sink());
    run->wait();

    ASSERT_EQ(log.events().size(), 1u);
    EXPECT_TRUE(log.failure().startsWith("Refused: ")) << log.failure().toStdString();
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_TRUE(QFileInfo::exists(project));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("back")));
}

INSTANTIATE_TEST_SUITE_P(Rows, SshRefusalTest,
    testing::Values(
        SshRefusalCase { "user as an option", "-oProxyCommand=touch /tmp/pwned", "host", "/srv", nullptr },
        SshRefusalCase { "user naming another account", "a@b", "host", "/srv", nullptr },
        SshRefusalCase { "empty user", "", "host", "/srv", nullptr },
        SshRefusalCase { "host as an option", "me", "-oProxyCommand=x", "/srv", nullptr },
        SshRefusalCase { "host with a line break", "me", "host\nx", "/srv", nullptr },
        SshRefusalCase { "base path as an option", "me", "host", "-rf", nullptr },
        SshRefusalCase { "base path with a line break", "me", "host", "/srv\nrm -rf /", nullptr },
        SshRefusalCase { "catalog name climbing out", "me", "host", "/srv", "../x" },
        SshRefusalCase { "catalog name dot dot", "me", "host", "/srv", ".." },
        SshRefusalCase { "catalog name dot", "me", "host", "/srv", "." },
        SshRefusalCase { "empty catalog name", "me", "host", "/srv", "" }),
    [](const auto& info) { return caseName(info.param.name); });

// ssh's complaints, as a fake ssh gives them, become the user's texts.
struct SshErrorTextCase {
    const char* name;
    const char* stderrText;
    const char* message;
};

class SshErrorTextTest : public testing::TestWithParam<SshErrorTextCase> { };

TEST_P(SshErrorTextTest, MapsToTheUsersText)
{
    FakeTools tools;
    tools.add("ssh", QByteArray("printf '%s\\n' '") + GetParam().stderrText + "' >&2; exit 255\n");
    const SshConnection connection("me", "nas");
    const SshConnection::Answer answer = connection.run("true");
    EXPECT_FALSE(answer.output);
    EXPECT_EQ(answer.failure, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Rows, SshErrorTextTest,
    testing::Values(SshErrorTextCase { "key refused", "me@nas: Permission denied (publickey).",
                        "SSH key authentication is not set up for me@nas. Run: ssh-copy-id me@nas" },
        SshErrorTextCase { "key refused any case", "PERMISSION DENIED; no route to host",
            "SSH key authentication is not set up for me@nas. Run: ssh-copy-id me@nas" },
        SshErrorTextCase { "no route on this platform", "ssh: connect to host nas port 22: No route to host",
            "The server nas did not answer: this computer found no way to it; the network or the VPN may be "
            "off" },
        SshErrorTextCase { "no network", "ssh: connect to host nas port 22: Network is unreachable",
            "The server nas did not answer: this computer found no way to it; the network or the VPN may be "
            "off" },
        SshErrorTextCase { "a name not found",
            "ssh: Could not resolve hostname nas: Name or service not known",
            "The server nas did not answer: its name could not be looked up; the network or the VPN may be "
            "off, or the name mistyped" },
        SshErrorTextCase { "a connection that timed out",
            "ssh: connect to host nas port 22: Connection timed out",
            "The server nas did not answer within 10 seconds" },
        SshErrorTextCase { "no first word from the server", "Connection timed out during banner exchange",
            "The server nas did not answer within 10 seconds" },
        SshErrorTextCase { "a refused connection", "ssh: connect to host nas port 22: Connection refused",
            "The server nas did not answer: it refused the connection, as a computer where no SSH server "
            "runs does" },
        SshErrorTextCase { "anything else", "kex_exchange_identification: Connection closed by remote host",
            "ssh failed (exit 255): kex_exchange_identification: Connection closed by remote host" }),
    [](const auto& info) { return caseName(info.param.name); });

struct RemoteQuoteCase {
    const char* name;
    const char* path;
    const char* quoted;
};

class RemoteQuoteTest : public testing::TestWithParam<RemoteQuoteCase> { };

TEST_P(RemoteQuoteTest, QuotesForTheRemoteShell)
{
    EXPECT_EQ(SSHArchiveService::shellQuote(GetParam().path), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(Rows, RemoteQuoteTest,
    testing::Values(
        RemoteQuoteCase { "home folder below", "~/MossgateArchive", "\"$HOME\"'/MossgateArchive'" },
        RemoteQuoteCase { "home alone", "~", "\"$HOME\"" },
        RemoteQuoteCase { "quote inside", "/data/My Archive's", "'/data/My Archive'\\''s'" },
        RemoteQuoteCase { "other user's home", "~bob/x", "'~bob/x'" }, RemoteQuoteCase { "empty", "", "" }),
    [](const auto& info) { return caseName(info.param.name); });

struct RemoteCountsCase {
    const char* name;
    const char* output;
    std::optional<SshConnection::Counts> counts;
};

class RemoteCountsTest : public testing::TestWithParam<RemoteCountsCase> { };

TEST_P(RemoteCountsTest, ReadsTheFirstThreeNumbers)
{
    EXPECT_EQ(SshConnection::parseCounts(GetParam().output), GetParam().counts);
}

INSTANTIATE_TEST_SUITE_P(Rows, RemoteCountsTest,
    testing::Values(RemoteCountsCase { "padded", "      12\n    3456\n       2\n",
                        SshConnection::Counts { 12, 3456, 2 } },
        RemoteCountsCase { "two numbers", "12\n3456\n", std::nullopt },
        RemoteCountsCase { "fourth ignored", "1\n2\n3\n4\n", SshConnection::Counts { 1, 2, 3 } },
        RemoteCountsCase { "text between", "1\nhello\n+2\r\n3", SshConnection::Counts { 1, 2, 3 } }),
    [](const auto& info) { return caseName(info.param.name); });

// A server folder on an exFAT drive: the list of permissions and links goes beside the server's copy,
// and the restore puts them back, so that the project of every kind comes home exactly.
TEST_F(SshTransferTest, AnExfatRoundTripGivesBackEveryPermissionAndLinkFromTheListBesideTheCopy)
{
    ExfatDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    const QString everyKind = home.filePath("projects/every kind");
    makeEveryKindTree(everyKind, true);
    const auto before = snapshotTree(everyKind);
    const QString base = drive.path() + "/MossgateArchive";
    const QString list = KeptModes::pathFor(base + "/every kind");
    std::optional<KeptBeside> recorded;

    const EventLog archived = archive(everyKind, base, &recorded);

    const std::optional<ArchiveEvents::Finished> finished = archived.finishedEvent();
    ASSERT_TRUE(finished) << archived.failure().toStdString();
    EXPECT_EQ(notKeptNote(*finished),
        " Permissions and 3 symbolic links were not kept on this drive. A list beside the copy keeps them "
        "for the restore. This drive cannot hold hard links, so each name of a file that had several got a "
        "copy of its own.");
    EXPECT_EQ(namesIn(base), QStringList({ "every kind", "every kind.kept-modes" }));
    ASSERT_TRUE(recorded && recorded->list);
    EXPECT_EQ(recorded->list, KeptModes::read(list).identity());

    const EventLog restored = restore(base, "every kind", home.filePath("back"), recorded);

    EXPECT_TRUE(restored.inOrder());
    ASSERT_EQ(restored.finished(), home.filePath("back/every kind")) << restored.failure().toStdString();
    EXPECT_EQ(notKeptNote(*restored.finishedEvent()),
        " These names shared one file when they were archived and came back as separate files: src/hard-a "
        "and "
        "src/hard-b.");
    // The server's tar leaves exFAT to set the times of what it writes.
    EXPECT_EQ(withoutTimes(snapshotTree(home.filePath("back/every kind"))),
        withoutSharedNames(withoutTimes(before)));
    EXPECT_EQ(everyKindGitStatus(home.filePath("back/every kind")), "");

    // The list edited on the server to make a script setuid, and sealed again: not the record's list.
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray written = file.readAll();
    QMap<QByteArray, KeptModes::Entry> entries = KeptModes::decode(written).entries();
    entries["run.sh"].mode = 04777;
    ASSERT_TRUE(file.seek(0) && file.write(KeptModes(entries).encode()) > 0);
    file.close();
    const EventLog edited = restore(base, "every kind", home.filePath("edited"), recorded);
    EXPECT_EQ(edited.failure(),
        "Cannot read the list of permissions and links at " + description(list)
            + ": it is larger than the list the archive wrote, so not the list. The archived copy is "
              "untouched.");
    EXPECT_FALSE(QFileInfo::exists(home.filePath("edited/every kind")));

    // A list the archive's record says was kept, gone: nothing else knows what it held.
    ASSERT_TRUE(QFile::remove(list));
    const EventLog listGone = restore(base, "every kind", home.filePath("gone"), recorded);
    EXPECT_EQ(listGone.failure(),
        "The list of permissions and links that was kept beside the archive, " + description(list)
            + ", is gone, and without it the copy's permissions and links cannot be given back. Put the "
              "list back beside the archive and try again. The archived copy is untouched.");
    EXPECT_FALSE(QFileInfo::exists(home.filePath("gone/every kind")));

    // Made before lists were kept: the drive shows one mode for everything, which tells nothing, and the
    // probe of it leaves nothing there.
    const EventLog unknown = restore(base, "every kind", home.filePath("unknown"));
    ASSERT_TRUE(unknown.finishedEvent()) << unknown.failure().toStdString();
    EXPECT_EQ(unknown.finishedEvent()->ownerOnly, ArchiveEvents::OwnerOnly::fixed);
    for (const auto& [path, item] : snapshotTree(home.filePath("unknown/every kind")).asKeyValueRange())
        EXPECT_EQ(item.split(' ').at(1), item.startsWith("folder") ? "700" : "600") << path.toStdString();
    EXPECT_EQ(namesIn(base), QStringList { "every kind" });
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

// A server folder that keeps everything: the record says so and no list is kept beside the copy.
// Nothing else the server holds widens what the restore gives: without a proof, the permissions the server
// shows are only the owner's.
TEST_F(SshTransferTest, ARestoreGivesBackOnlyWhatTheRecordVouchesFor)
{
    const QString everyKind = home.filePath("projects/every kind");
    makeEveryKindTree(everyKind, true);
    const auto before = snapshotTree(everyKind);
    const QString base = server.home() + "/Archive";
    const QString copy = base + "/every kind";
    const QString list = KeptModes::pathFor(copy);
    std::optional<KeptBeside> recorded;
    ASSERT_EQ(archive(everyKind, base, &recorded).finished(), description(copy));
    ASSERT_TRUE(recorded && !recorded->any() && recorded->proof);
    // As a record made before records kept what the archive proved: the server's copy is all it has.
    std::optional<KeptBeside> unproved = recorded;
    unproved->proof.reset();
    const QString unprovedNote = " The archive was made before archives kept a record of what they held, so "
                                 "its content could not be proved to be what was archived.";
    const auto restoreInto = [&](const QString& folder, const std::optional<KeptBeside>& record) {
        return restore(base, "every kind", home.filePath(folder), record);
    };
    const QString planted = "Something lies beside the archive under the name of a list of permissions and "
                            "links, "
        + description(list)
        + ", but the archive was recorded without one: it is not this program's, and the restore does not go "
          "on while it is there. Look at it, remove it and try again. The archived copy is untouched.";

    const QString ownerOnlyNote
        = " Nothing vouches for the permissions the archive shows, so every item kept "
          "only the owner's part of them: other users can neither read nor change "
          "anything.";
    // Content as archived; of the permissions the server shows, only the owner's part.
    const auto expectOwnerOnly = [&](const QString& restored) {
        EXPECT_EQ(contentOf(withoutTimes(snapshotTree(restored))), contentOf(withoutTimes(before)));
        for (const auto& [path, item] : snapshotTree(restored).asKeyValueRange()) {
            struct stat info { };
            ASSERT_EQ(
                ::lstat(QFile::encodeName(path == "." ? restored : restored + "/" + path).constData(), &info),
                0);
            if (!S_ISLNK(info.st_mode)) {
                EXPECT_EQ(info.st_mode & 07077, 0) << path.toStdString();
            }
        }
    };

    // A record written before records told of the drive vouches for none of the permissions it shows.
    const EventLog old = restoreInto("old", std::nullopt);
    ASSERT_EQ(old.finished(), home.filePath("old/every kind")) << old.failure().toStdString();
    EXPECT_EQ(notKeptNote(*old.finishedEvent()), ownerOnlyNote + unprovedNote);
    expectOwnerOnly(home.filePath("old/every kind"));
    EXPECT_EQ(namesIn(base), QStringList { "every kind" });
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());

    // A script made setuid on the server comes back without it.
    ASSERT_EQ(::chmod(QFile::encodeName(copy + "/run.sh").constData(), 04755), 0);
    const EventLog setuid = restoreInto("setuid", unproved);
    ASSERT_TRUE(setuid.finishedEvent()) << setuid.failure().toStdString();
    EXPECT_EQ(notKeptNote(*setuid.finishedEvent()),
        ownerOnlyNote
            + " A restore gives back no setuid or setgid bit, and a sticky bit only to a folder whose "
              "permissions it gives as archived, so these stay out: the setuid bit of run.sh (4755)."
            + unprovedNote);
    expectOwnerOnly(home.filePath("setuid/every kind"));

    // A list planted beside it, and a FIFO of its name: neither read nor waited on.
    QMap<QByteArray, KeptModes::Entry> entries = KeptModes::ofTree(copy).entries();
    entries[".env"].mode = 04777;
    QFile plantedList(list);
    ASSERT_TRUE(plantedList.open(QIODevice::WriteOnly));
    ASSERT_TRUE(plantedList.write(KeptModes(entries).encode()) > 0);
    plantedList.close();
    EXPECT_EQ(restoreInto("planted", recorded).failure(), planted);
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    EXPECT_EQ(restoreInto("fifo", recorded).failure(), planted);
    // A record that names a list finds the FIFO there: refused, not waited on.
    const KeptBeside named { true, 0, KeptBeside::List { QByteArray(64, '0'), 1, 0 } };
    EXPECT_EQ(restoreInto("named", named).failure(),
        "Cannot read the list of permissions and links at " + description(list)
            + ": it is not a regular file, so not the list. The archived copy is untouched.");
    ASSERT_TRUE(QFile::remove(list));
    for (const char* refused : { "planted", "fifo", "named" })
        EXPECT_FALSE(QFileInfo::exists(home.filePath(refused))) << refused;

    // Every item shows 777, as on a server whose storage was moved to a drive without permissions.
    for (const auto& [path, item] : snapshotTree(copy).asKeyValueRange()) {
        if (item.startsWith("link ")) continue;
        ASSERT_EQ(::chmod(QFile::encodeName(path == "." ? copy : copy + "/" + path).constData(), 0777), 0);
    }
    const EventLog shown = restoreInto("shown", unproved);
    ASSERT_TRUE(shown.finishedEvent()) << shown.failure().toStdString();
    EXPECT_EQ(shown.finishedEvent()->ownerOnly, ArchiveEvents::OwnerOnly::fixed);
    for (const auto& [path, item] : snapshotTree(home.filePath("shown/every kind")).asKeyValueRange()) {
        if (item.startsWith("link ")) continue;
        EXPECT_EQ(item.split(' ').at(1), item.startsWith("folder") ? "700" : "600") << path.toStdString();
    }
}

// Only ssh's own failure can be its key's: a remote command that writes "Permission denied" and fails, or
// even ends with ssh's own status, is told in its own words while ssh itself works.
TEST_F(SshTransferTest, ACommandsOwnPermissionDeniedIsNotTakenForTheKey)
{
    const SshConnection connection(server.user(), server.host());

    EXPECT_EQ(connection.run("echo 'rm: cannot remove x: Permission denied' >&2; exit 1").failure,
        "ssh failed (exit 1): rm: cannot remove x: Permission denied");
    EXPECT_EQ(connection.run("echo 'Permission denied (publickey).' >&2; exit 255").failure,
        "ssh failed (exit 255): Permission denied (publickey).");
}

// The server renames the copy into place and loses what it held, as a FUSE FAT driver was seen to: the
// look at the copy under its name fails the archive, and the original stays.
TEST_F(SshTransferTest, ACopyThatLosesItsContentWhenItTakesItsNameKeepsTheOriginal)
{
    const auto before = snapshotTree(project);
    const QString base = server.home() + "/A";
    changeRemoteCommand(
        R"sh(case "$9" in *PLACED*) set -- "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" )sh"
        R"sh("mv() { command mv \"\$@\" && find \"\$4\" -mindepth 1 -delete; }; $9";; esac)sh");

    const EventLog archived = archive(project, base);

    EXPECT_TRUE(archived.failure().startsWith("The copy at " + description(base + "/my 'demo' project")
        + " no longer holds what was proved once it took its name: "))
        << archived.failure().toStdString();
    EXPECT_TRUE(
        archived.failure().endsWith("Original left untouched. The copy stays there for you to look at."));
    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_EQ(namesIn(base), QStringList { "my 'demo' project" });
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty()) << "the copy under its name is the user's";
}
