/*
 * Runs real programs through ProcessRunner::run and checks what comes back: exit codes, captured
 * output, environment, launch failures, timeouts, stops and descriptor use. Most scripts go to
 * /bin/sh through one helper, and expected exceptions are caught by another so that their kind and
 * message can be compared. Where a process must be dead afterwards, the script writes its process
 * id to a temporary file, and the test waits first for that file and then for the process to
 * vanish. The suite relies on /proc and on the system tools standing at fixed paths.
 */
#include "base/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace vellumtide;

namespace {

const QString kShell = QStringLiteral("/bin/sh");
// A generous limit for runs that should end by themselves or by a stop, so reaching it means that
// something hangs.
constexpr double kLong = 60;

ProcessResult shell(const QString& script, const std::optional<QByteArray>& input = std::nullopt,
    double timeout = kLong, std::stop_token stop = {})
{
    return ProcessRunner::run(kShell, { "-c", script }, input, {}, timeout, std::move(stop));
}

// Turns the expected exception into a value the test can inspect after the call. A run that
// returns normally raises runtime_error instead, which fails the test; exceptions of other types
// pass through.
ProcessRunnerError runnerError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ProcessRunnerError& error) {
        return error;
    }
    throw std::runtime_error("the run did not throw");
}

// Waits (bounded) until `path` holds a process id written by a child; 0 when it never appears.
pid_t awaitPidFile(const QString& path)
{
    // 500 attempts 10 ms apart bound the wait to about five seconds.
    for (int attempt = 0; attempt < 500; ++attempt) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll().trimmed();
            // The shell creates the file before echo fills it, so an empty file means "not yet"
            // and polling goes on.
            if (!text.isEmpty()) return pid_t(text.toInt());
        }
        QThread::msleep(10);
    }
    return 0;
}

// A process counts as gone once it no longer exists or is a zombie nobody has reaped yet.
bool isGone(pid_t pid)
{
    for (int attempt = 0; attempt < 500; ++attempt) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return true;
        const QByteArray text = stat.readAll();
        // The state letter follows the program name, which stands in parentheses and may itself
        // hold spaces or parentheses, so the search starts from the last one. In "42 (sleep) Z 1"
        // that is position 9, and the letter is at 9 + 2 = 11.
        if (text.mid(text.lastIndexOf(')') + 2, 1) == "Z") return true;
        QThread::msleep(10);
    }
    return false;
}

qsizetype openDescriptorCount()
{
    // QDir leaves out pipes and sockets unless System is given. The listing may need a descriptor
    // of its own, so the number is good only for comparison with another count taken here.
    return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size();
}

} // namespace

TEST(ProcessRunnerTest, FailingChildIsAResultNotAnError)
{
    // The text goes to standard error alone, so the empty standard output below also proves that
    // the two streams are kept apart.
    const ProcessResult result = shell("echo 'it broke' >&2; exit 1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardOutput.isEmpty());
    EXPECT_EQ(result.errorText(), "it broke\n");
}

TEST(ProcessRunnerTest, ArgumentsReachTheChildUnchanged)
{
    // printf repeats its format for each further argument, so each one comes back in its own
    // brackets. Splitting "a b" would give two lines, and dropping the empty argument would lose
    // the "[]".
    const QStringList arguments { "a b", "", "'quoted' \"twice\"", "$HOME", "naïve" };
    const ProcessResult result = ProcessRunner::run(
        "/usr/bin/printf", QStringList { "[%s]\n" } + arguments, std::nullopt, {}, kLong);
    EXPECT_EQ(result.outputText(), "[a b]\n[]\n['quoted' \"twice\"]\n[$HOME]\n[naïve]\n");
}

TEST(ProcessRunnerTest, SignalledChildReportsTheSignalNumber)
{
    // $$ is the shell's own process id, so the child dies by the signal. The result holds the bare
    // number 9, not the 128 + 9 = 137 that a shell would report.
    EXPECT_EQ(shell("kill -KILL $$").exitCode, SIGKILL);
}

class ProcessRunnerInputTest : public testing::TestWithParam<std::optional<QByteArray>> { };

TEST_P(ProcessRunnerInputTest, ChildWithoutInputReadsEndOfFile)
{
    // Without arguments cat reads its input to the end, so an input left open would hold the run
    // until the timeout.
    const ProcessResult result = ProcessRunner::run("/bin/cat", {}, GetParam(), {}, kLong);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.standardOutput.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(NoneOrEmpty, ProcessRunnerInputTest, testing::Values(std::nullopt, QByteArray()),
    [](const auto& info) { return std::string(info.param ? "empty_input" : "no_input"); });

TEST(ProcessRunnerTest, LargeInputIsEchoedWhileItIsWritten)
{
    // Far more than a pipe holds: cat answers while it still reads, so writing must not wait on reading.
    QByteArray input(8 * 1024 * 1024, '\0');
    // A period of 251 does not line up with power-of-two buffer sizes, so a lost, repeated or
    // swapped block changes the result.
    for (qsizetype i = 0; i < input.size(); ++i)
        input[i] = char(i % 251);
    const ProcessResult result = ProcessRunner::run("/bin/cat", {}, input, {}, kLong);
    EXPECT_EQ(result.exitCode, 0);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both arrays on failure.
    EXPECT_TRUE(result.standardOutput == input);
}

TEST(ProcessRunnerTest, ChildThatStopsReadingInputDoesNotEndTheApplication)
{
    // head leaves after three bytes while megabytes are still to be written. Writing to a pipe
    // without a reader raises SIGPIPE, which by default ends the writing process, here the test
    // program itself.
    const ProcessResult result
        = ProcessRunner::run("/usr/bin/head", { "-c", "3" }, QByteArray(4 << 20, 'x'), {}, kLong);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, "xxx");
}

TEST(ProcessRunnerTest, MegabytesOnBothPipesDoNotStall)
{
    // Standard error first: a runner that read only standard output until its end would wait forever.
    const ProcessResult result
        = shell("head -c 3000000 /dev/zero >&2; head -c 5000000 /dev/zero; head -c 2000000 /dev/zero >&2");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput.size(), 5000000);
    // 3,000,000 bytes come before the standard output and 2,000,000 after it, so both parts must
    // have been collected.
    EXPECT_EQ(result.standardError.size(), 5000000);
}

TEST(ProcessRunnerTest, EnvironmentIsInheritedOverriddenAndTrimmed)
{
    qputenv("MOSSGATE_TEST_INHERITED", "kept");
    qputenv("MOSSGATE_TEST_REPLACED", "old");
    qputenv("MOSSGATE_TEST_REMOVED", "secret");
    // The map adds or replaces variables for the child and the last list takes names away;
    // whatever neither mentions is inherited, as PATH shows below.
    const ProcessResult result = ProcessRunner::run("/usr/bin/env", {}, std::nullopt,
        { { "GIT_TERMINAL_PROMPT", "0" }, { "MOSSGATE_TEST_REPLACED", "new" } }, kLong, {},
        { "MOSSGATE_TEST_REMOVED" });
    // These variables were set in the test process itself, so they are removed before later tests
    // can inherit them.
    qunsetenv("MOSSGATE_TEST_INHERITED");
    qunsetenv("MOSSGATE_TEST_REPLACED");
    qunsetenv("MOSSGATE_TEST_REMOVED");

    const QStringList lines = result.outputText().split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("GIT_TERMINAL_PROMPT=0"));
    EXPECT_TRUE(lines.contains("MOSSGATE_TEST_INHERITED=kept"));
    EXPECT_TRUE(lines.contains("MOSSGATE_TEST_REPLACED=new"));
    EXPECT_FALSE(lines.contains("MOSSGATE_TEST_REPLACED=old"));
    // filter matches parts of a line, so a variable passed on with an empty value would be found
    // as well.
    EXPECT_TRUE(lines.filter("MOSSGATE_TEST_REMOVED").isEmpty());
    EXPECT_TRUE(lines.contains("PATH=" + qEnvironmentVariable("PATH")));
}

struct LaunchFailureCase {
    const char* label;
    // A function rather than a path, because the temporary folder exists only once the test body
    // runs.
    QString (*makeExecutable)(const QTemporaryDir&);
    const char* description;
};

class ProcessRunnerLaunchTest : public testing::TestWithParam<LaunchFailureCase> { };

TEST_P(ProcessRunnerLaunchTest, UnrunnableProgramFailsToLaunchWithAMessage)
{
    const QTemporaryDir folder;
    const QString executable = GetParam().makeExecutable(folder);
    const ProcessRunnerError error
        = runnerError([&] { ProcessRunner::run(executable, {}, std::nullopt, {}, kLong); });
    EXPECT_EQ(error.kind(), ProcessRunnerError::Kind::launchFailed);
    EXPECT_EQ(error.message(), executable + ": " + GetParam().description);
}

// A folder usually carries execute permission, yet executing it is refused with the same error as
// a plain file without that permission.
INSTANTIATE_TEST_SUITE_P(Programs, ProcessRunnerLaunchTest,
    testing::Values(
        LaunchFailureCase { "missing", [](const QTemporaryDir& d) { return d.filePath("no-such-tool"); },
            "No such file or directory" },
        LaunchFailureCase { "notExecutable",
            [](const QTemporaryDir& d) {
                // A newly created QFile gets no execute permission, which is what makes the launch
                // fail.
                QFile file(d.filePath("plain"));
                file.open(QIODevice::WriteOnly);
                file.write("echo hi\n");
                return file.fileName();
            },
            "Permission denied" },
        LaunchFailureCase { "folder", [](const QTemporaryDir& d) { return d.path(); }, "Permission denied" }),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ProcessRunnerTest, ChildIgnoringTerminationIsKilledAtTheTimeout)
{
    const QTemporaryDir folder;
    const QString pidFile = folder.filePath("pid");
    const ProcessRunnerError error = runnerError([&] {
        // An ignored signal stays ignored across exec, so sleep inherits the trap and only SIGKILL
        // can end it. exec also keeps the process id, so the number written by the shell is the
        // one sleep runs under.
        shell(QStringLiteral("trap '' TERM; echo $$ > '%1'; exec sleep 30").arg(pidFile), std::nullopt, 2.0);
    });
    EXPECT_EQ(error.kind(), ProcessRunnerError::Kind::timedOut);
    const pid_t child = awaitPidFile(pidFile);
    ASSERT_NE(child, 0);
    EXPECT_TRUE(isGone(child));
}

TEST(ProcessRunnerTest, GrandchildHoldingThePipeDoesNotHoldTheCall)
{
    const QTemporaryDir folder;
    const QString pidFile = folder.filePath("pid");
    // The shell exits right after "hi", but the background sleep inherited its output pipe and
    // keeps it open. The run therefore reaches its limit, and the process whose id came from $!
    // must be ended too, although it is not a direct child.
    const ProcessRunnerError error = runnerError(
        [&] { shell(QStringLiteral("sleep 30 & echo $! > '%1'; echo hi").arg(pidFile), std::nullopt, 2.0); });
    EXPECT_EQ(error.kind(), ProcessRunnerError::Kind::timedOut);
    const pid_t grandchild = awaitPidFile(pidFile);
    ASSERT_NE(grandchild, 0);
    EXPECT_TRUE(isGone(grandchild));
}

// The trap text goes in front of the script, where an empty one leaves the default reaction to
// SIGTERM; the exit code is the number of the signal expected to end the child.
struct StopCase {
    const char* label;
    const char* trap;
    int exitCode;
};

class ProcessRunnerStopTest : public testing::TestWithParam<StopCase> { };

TEST_P(ProcessRunnerStopTest, StopEndsTheRunningChildAndReturnsItsResult)
{
    const QTemporaryDir folder;
    const QString pidFile = folder.filePath("pid");
    std::stop_source stop;
    // The run blocks its caller, so it gets a thread of its own while the test thread requests the
    // stop.
    auto run = std::async(std::launch::async, [&] {
        return shell(
            QStringLiteral("%1 echo started; echo $$ > '%2'; exec sleep 30").arg(GetParam().trap, pidFile),
            std::nullopt, kLong, stop.get_token());
    });
    // The script writes its id after setting the trap and printing, so both are done once the file
    // appears. An earlier stop could end the child before its output or prevent the launch
    // altogether.
    const pid_t child = awaitPidFile(pidFile);
    ASSERT_NE(child, 0);
    stop.request_stop();
    // Unlike a timeout, a stop does not throw: get() hands over a result with the output gathered
    // so far.
    const ProcessResult result = run.get();
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_EQ(result.outputText(), "started\n");
}

INSTANTIATE_TEST_SUITE_P(Children, ProcessRunnerStopTest,
    testing::Values(
        StopCase { "endsOnTerm", "", SIGTERM }, StopCase { "ignoresTerm", "trap '' TERM;", SIGKILL }),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ProcessRunnerTest, StopBeforeLaunchSpawnsNothing)
{
    const QTemporaryDir folder;
    const QString marker = folder.filePath("ran");
    std::stop_source stop;
    stop.request_stop();
    const ProcessResult result
        = shell(QStringLiteral("touch '%1'").arg(marker), std::nullopt, kLong, stop.get_token());
    // The result looks like that of a child ended by SIGTERM without output; the absent marker
    // proves that the script never ran.
    EXPECT_EQ(result, (ProcessResult { SIGTERM, {}, {} }));
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(ProcessRunnerTest, ConcurrentRunsShareNoDescriptors)
{
    // The first child opens, for good, the socket that ends the children with the application.
    shell("true");
    const qsizetype before = openDescriptorCount();
    std::vector<std::future<ProcessResult>> runs;
    // Overlapping launches are the risky moment: a descriptor opened for one run could be
    // inherited by a child started from another thread.
    for (int i = 0; i < 16; ++i)
        runs.push_back(std::async(std::launch::async,
            [] { return ProcessRunner::run("/bin/ls", { "/proc/self/fd" }, std::nullopt, {}, kLong); }));
    for (auto& run : runs) {
        const ProcessResult result = run.get();
        EXPECT_EQ(result.exitCode, 0);
        // The child holds its three pipes and the folder ls reads, nothing of the other runs.
        EXPECT_EQ(result.outputText(), "0\n1\n2\n3\n");
    }
    // The application's own count must return to where it was, so no run may leave a pipe end
    // open.
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(ProcessResultTest, InvalidUtf8BecomesReplacementCharacters)
{
    // The byte ff never occurs in UTF-8. The byte c3 opens a two-byte sequence that "(" cannot
    // complete, so only c3 is replaced and the parenthesis survives.
    const ProcessResult result { 0, QByteArray("ok\xff"), QByteArray("\xc3(") };
    EXPECT_EQ(result.outputText(), QString("ok") + QChar(0xFFFD));
    EXPECT_EQ(result.errorText(), QString(QChar(0xFFFD)) + "(");
}
