#include "archive/ArchiveTask.h"
#include "archive/CopiesInProgress.h"
#include "archive/SSHArchiveService.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/FakeTools.h"
#include "support/SpeechlessServer.h"
#include "support/SshServer.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// How long the runs of these tests let the server stay silent, in seconds.
constexpr int kSilence = 4;

// What the run was doing when the server stopped answering, and whether the user cancels then.
struct SilentCase {
    const char* name;
    bool restore; // else an archive
    bool cancelled;
};

const SilentCase kSilentCases[] = {
    { "an archive", false, false },
    { "an archive cancelled while the server is silent", false, true },
    { "a restore", true, false },
};

// A real server that is stopped (SIGSTOP) as soon as a run tells of the first bytes it has moved.
class SilentServerTest : public testing::TestWithParam<SilentCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
        server.installClient(tools);
        project = home.filePath("projects/big");
        ASSERT_TRUE(QDir().mkpath(project));
        makeFile(project + "/data.bin", 96LL * 1024 * 1024);
        base = server.home() + "/Archive";
    }

    // The run's sink: the server stops at the first bytes a Progress counts, once.
    ArchiveEventSink freezingSink(EventLog& log, const char* counted)
    {
        return [this, sink = log.sink(), counted](const ArchiveEvent& event) {
            const auto* progress = std::get_if<ArchiveEvents::Progress>(&event);
            if (progress && progress->currentPath.endsWith(QLatin1String(counted))
                && !frozen.exchange(true)) {
                server.freeze();
                saidBeforeSilence = progress->currentPath;
            }
            sink(event);
        };
    }

    TempHome home;
    SshServer server;
    FakeTools tools;
    QString project;
    QString base;
    std::atomic<bool> frozen = false;
    QString saidBeforeSilence;
};

std::string silentName(const testing::TestParamInfo<SilentCase>& info)
{
    return caseName(info.param.name);
}

} // namespace

// Nothing moves once the server is stopped; ssh's checks for a sign of life go unanswered and the run
// ends naming the server, or ends at once when cancelled, leaving the original and the archive whole.
TEST_P(SilentServerTest, AServerThatStopsAnsweringIsNamedAndNothingIsLost)
{
    const SilentCase& row = GetParam();
    const auto before = snapshotTree(project);
    SSHArchiveService::Seams seams;
    seams.silence = kSilence;
    const QString back = home.filePath("back");
    if (row.restore) {
        EventLog archived;
        SSHArchiveService::archive(
            project, server.user(), server.host(), base, archived.sink(), {}, {}, seams)
            ->wait();
        ASSERT_EQ(archived.finished(), server.user() + "@127.0.0.1:" + base + "/big")
            << archived.failure().toStdString();
    }
    const QStringList archivedBefore
        = QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const auto archiveBefore = row.restore ? snapshotTree(base + "/big") : QMap<QByteArray, QString> {};

    EventLog log;
    const std::shared_ptr<ArchiveTask> run = row.restore
        ? SSHArchiveService::restore(server.user(), server.host(), base, "big", back,
            freezingSink(log, " received"), {}, std::nullopt, {}, seams)
        : SSHArchiveService::archive(
            project, server.user(), server.host(), base, freezingSink(log, " sent"), {}, {}, seams);
    if (row.cancelled) {
        while (!frozen)
            QThread::msleep(10);
        EXPECT_TRUE(run->cancel());
    }
    run->wait();
    server.thaw();
    ASSERT_TRUE(server.waitUntilNoConnection());

    ASSERT_TRUE(frozen) << "the run told of no bytes it moved: " << log.failure().toStdString();
    const QRegularExpression counted(row.restore
            ? "^Copying \\S+ MB from 127\\.0\\.0\\.1… \\S+ [kKMG]?B received$"
            : "^Copying \\S+ MB over SSH to 127\\.0\\.0\\.1… \\S+ [kKMG]?B sent$");
    EXPECT_TRUE(counted.match(saidBeforeSilence).hasMatch()) << saidBeforeSilence.toStdString();
    const QString silent
        = QStringLiteral("The server 127.0.0.1 did not answer within %1 seconds").arg(kSilence);
    if (row.cancelled)
        EXPECT_EQ(log.failure(), "");
    else if (row.restore)
        EXPECT_EQ(log.failure(), silent + ". The archived copy is untouched.");
    else
        EXPECT_EQ(log.failure(),
            silent
                + ". Nothing was archived, and the original is untouched; the partial copy on the server is "
                  "removed at a later start, once the server answers.");
    // The original of an archive is where it was; a restore's went with its archive.
    if (!row.restore) {
        EXPECT_EQ(snapshotTree(project), before);
    }
    EXPECT_FALSE(QFileInfo::exists(back + "/big"));
    // What the run left on the server, the next start removes now that it answers.
    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();
    EXPECT_TRUE(cleanup.left.isEmpty()) << cleanup.left.join("; ").toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), archivedBefore);
    if (row.restore) {
        EXPECT_EQ(snapshotTree(base + "/big"), archiveBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, SilentServerTest, testing::ValuesIn(kSilentCases), silentName);

namespace {

// A server the run never reaches, before its first byte: one that takes the connection and never
// speaks (a machine that hangs, a link down behind a router), and one that refuses it.
struct UnreachedCase {
    const char* name;
    bool listening;
    bool restore; // else an archive
    const char* said;
};

const UnreachedCase kUnreachedCases[] = {
    { "an archive to a server that never speaks", true, false,
        "The server 127.0.0.1 did not answer within 4 seconds. Nothing was archived, and the original is "
        "untouched." },
    { "an archive to a server that refuses the connection", false, false,
        "The server 127.0.0.1 did not answer: it refused the connection, as a computer where no SSH server "
        "runs does. Nothing was archived, and the original is untouched." },
    { "a restore from a server that never speaks", true, true,
        "The server 127.0.0.1 did not answer within 4 seconds. The archived copy is untouched." },
};

class UnreachedServerTest : public testing::TestWithParam<UnreachedCase> { };

} // namespace

// ssh's own words ("Connection timed out during banner exchange") are the program's, naming the server
// as it was given; what was left as it was is said, and nothing is left for a later start to remove.
TEST_P(UnreachedServerTest, IsNamedAsGivenWithWhatWasLeftUntouched)
{
    const UnreachedCase& row = GetParam();
    TempHome home;
    ASSERT_TRUE(home.isValid());
    SpeechlessServer server(row.listening);
    ASSERT_TRUE(server.isReady());
    FakeTools tools;
    server.installClient(tools);
    const QString project = home.filePath("projects/big");
    ASSERT_TRUE(QDir().mkpath(project));
    makeFile(project + "/data.bin", 1024 * 1024);
    const auto before = snapshotTree(project);
    SSHArchiveService::Seams seams;
    seams.silence = kSilence;

    EventLog log;
    (row.restore ? SSHArchiveService::restore(
         "me", server.host(), "~/Archive", "big", home.filePath("back"), log.sink(), {}, {}, {}, seams)
                 : SSHArchiveService::archive(
                     project, "me", server.host(), "~/Archive", log.sink(), {}, {}, seams))
        ->wait();

    EXPECT_EQ(log.failure(), row.said);
    // The run says what it waits on while ssh waits for the server, before anything moves.
    const std::vector<ArchiveEvent> events = log.events();
    ASSERT_FALSE(events.empty());
    const auto* first = std::get_if<ArchiveEvents::Progress>(&events.front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->currentPath, "Connecting to 127.0.0.1…");
    EXPECT_EQ(first->totalBytes, 0);
    EXPECT_EQ(snapshotTree(project), before);
    EXPECT_FALSE(QFileInfo::exists(home.filePath("back/big")));
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Runs, UnreachedServerTest, testing::ValuesIn(kUnreachedCases),
    [](const testing::TestParamInfo<UnreachedCase>& info) { return caseName(info.param.name); });
