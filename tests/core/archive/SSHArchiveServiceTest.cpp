#include "archive/SSHArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/SshConnection.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/FakeTools.h"
#include "support/SshServer.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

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

    EventLog archive(const QString& folder, const QString& basePath)
    {
        EventLog log;
        SSHArchiveService::archive(folder, server.user(), server.host(), basePath, log.sink())->wait();
        return log;
    }

    EventLog restore(const QString& basePath, const QString& name, const QString& destination)
    {
        EventLog log;
        SSHArchiveService::restore(server.user(), server.host(), basePath, name, destination, log.sink())
            ->wait();
        return log;
    }

    // Makes the server's counts come after numbers of its own (1, 2 and 3), as a server would answer
    // whose copy differs.
    void falsifyRemoteCounts()
    {
        QFile real(tools.folder() + "/ssh");
        ASSERT_TRUE(real.open(QIODevice::ReadOnly));
        tools.add(
            "ssh", "case \"$*\" in *'find . -type f'*) printf '1\\n2\\n3\\n';; esac\n" + real.readAll());
    }

    QString description(const QString& remoteFolder) const
    {
        return server.user() + "@" + server.host() + ":" + remoteFolder;
    }

    TempHome home;
    SshServer server;
    FakeTools tools;
    QString project;
};

} // namespace

TEST_F(SshTransferTest, ArchiveAndRestoreGiveBackTheProjectByteForByte)
{
    const auto before = snapshotTree(project);
    const QString remote = server.home() + "/MossgateArchive/my 'demo' project";

    const EventLog archived = archive(project, "~/MossgateArchive");
    EXPECT_TRUE(archived.inOrder());
    ASSERT_EQ(archived.finished(), description("~/MossgateArchive/my 'demo' project"))
        << archived.failure().toStdString();
    const auto& progress = std::get<ArchiveEvents::Progress>(archived.events().front());
    EXPECT_TRUE(progress.currentPath.startsWith("Copying ")) << progress.currentPath.toStdString();
    EXPECT_TRUE(progress.currentPath.endsWith(" over SSH to 127.0.0.1…"));
    EXPECT_EQ(snapshotTree(remote), before);
    EXPECT_EQ(namesIn(server.home() + "/MossgateArchive"), QStringList { "my 'demo' project" });
    EXPECT_FALSE(QFileInfo::exists(project));
    EXPECT_EQ(snapshotTree(trashedPath(home.dataHome(), "my 'demo' project")), before);

    const EventLog restored = restore("~/MossgateArchive", "my 'demo' project", home.filePath("back"));
    EXPECT_TRUE(restored.inOrder());
    ASSERT_EQ(restored.finished(), home.filePath("back/my 'demo' project"))
        << restored.failure().toStdString();
    EXPECT_EQ(snapshotTree(home.filePath("back/my 'demo' project")), before);
    EXPECT_EQ(namesIn(home.filePath("back")), QStringList { "my 'demo' project" });
    EXPECT_EQ(snapshotTree(remote), before);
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
    EXPECT_EQ(archived.failure(), description(server.home() + "/A/my 'demo' project") + " already exists");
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

TEST_F(SshTransferTest, DifferentCountsKeepBothCopiesAndSayWhere)
{
    falsifyRemoteCounts();
    const EventLog archived = archive(project, server.home() + "/A");
    EXPECT_TRUE(archived.inOrder());
    EXPECT_TRUE(archived.failure().startsWith(
        "Verification mismatch: remote reports 1/2/3 for files/bytes/top-level entries, local has "))
        << archived.failure().toStdString();
    EXPECT_TRUE(archived.failure().contains(". Remote copy kept at " + server.user()
        + "@127.0.0.1:" + server.home() + "/A/.my 'demo' project.partial-"));
    EXPECT_TRUE(archived.failure().endsWith(", original untouched."));
    EXPECT_TRUE(QFileInfo::exists(project + "/big.bin"));
    EXPECT_FALSE(QFileInfo::exists(server.home() + "/A/my 'demo' project"));
}

TEST_F(SshTransferTest, ACancelledUploadLeavesTheOriginalAndNothingOnTheServer)
{
    makeFile(project + "/huge.bin", 512LL * 1024 * 1024);
    const auto before = snapshotTree(project);
    const QString base = server.home() + "/A";
    EventLog log;
    const auto run = SSHArchiveService::archive(project, server.user(), server.host(), base, log.sink());
    waitForContent(base, 300); // data has reached the server
    run->cancel();
    run->wait();

    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_TRUE(namesIn(base).isEmpty()) << namesIn(base).join(", ").toStdString();
}

TEST_F(SshTransferTest, AKilledUploadLeavesTheOriginalAndNothingUnderItsName)
{
    makeFile(project + "/huge.bin", 256LL * 1024 * 1024);
    const auto before = snapshotTree(project);
    const QString base = server.home() + "/A";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SSHArchiveService::archive(project, server.user(), server.host(), base, [](const ArchiveEvent&) {
        })->wait();
        ::_exit(0);
    }
    waitForContent(base, 200);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The pipeline outlives the application; whatever it still writes stays under the hidden name.
    QThread::msleep(1500);

    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_FALSE(QFileInfo::exists(base + "/my 'demo' project"));
    for (const QString& name : namesIn(base))
        EXPECT_TRUE(name.startsWith(".my 'demo' project.partial-")) << name.toStdString();
}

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

TEST_F(SshTransferTest, RestoreRefusesAnExistingTargetAndAMissingArchive)
{
    ASSERT_TRUE(QDir().mkpath(home.filePath("back/demo")));
    EXPECT_EQ(restore(server.home(), "demo", home.filePath("back")).failure(),
        home.filePath("back/demo") + " already exists");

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
            "ssh failed (exit 255): ssh: connect to host nas port 22: No route to host" },
        SshErrorTextCase { "anything else", "ssh: Could not resolve hostname nas",
            "ssh failed (exit 255): ssh: Could not resolve hostname nas" }),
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
