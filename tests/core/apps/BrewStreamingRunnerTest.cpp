/*
 * Starts the fake brew as a real process through BrewStreamingRunner and checks the lines,
 * collected output and failures that come back. The fixture's run() picks the fake's behaviour
 * through an environment variable and folds both exception types into an Outcome, so one test can
 * compare delivered lines and failure together. Tests about process ids, groups or whether
 * anything was launched read the fake's log after the run.
 */
#include "apps/BrewStreamingRunner.h"

#include "FakeBrew.h"
#include "apps/BrewError.h"
#include "base/CancellationError.h"
#include "support/TestNames.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace vellumtide;
using namespace std::chrono_literals;

namespace {

// The lines that arrived before a throw are kept, while result stays empty because the assignment
// never happens. At most one of brewError and cancelled is set.
struct Outcome {
    QStringList lines;
    QByteArray result;
    std::optional<BrewError> brewError;
    bool cancelled = false;
};

} // namespace

class BrewStreamingRunnerTest : public ::testing::Test {
protected:
    test::FakeBrew brew;
    BrewStreamingRunner runner;

    Outcome run(const QString& scenario, double timeLimit = 20, bool collect = false,
        std::stop_token stop = {}, const QStringList& arguments = { "upgrade", "--", "git" })
    {
        // FakeBrew put the log path into this process's environment; it is copied in here so that
        // the child's records land where brew.log() looks.
        const QHash<QString, QString> environment { { "PATH", "/usr/bin:/bin" },
            { "FAKE_BREW_SCENARIO", scenario }, { "FAKE_BREW_LOG", qEnvironmentVariable("FAKE_BREW_LOG") } };
        Outcome outcome;
        try {
            outcome.result = runner.run(
                { brew.path(), arguments, environment, "brew upgrade git", timeLimit, collect },
                [&](const QString& line) { outcome.lines.append(line); }, stop);
        } catch (const BrewError& error) {
            outcome.brewError = error;
        } catch (const CancellationError&) {
            outcome.cancelled = true;
        }
        return outcome;
    }
};

TEST_F(BrewStreamingRunnerTest, DeliversEachLineAsItEndsAndTheUnfinishedLastOne)
{
    const Outcome outcome = run("lines");
    EXPECT_FALSE(outcome.brewError) << outcome.brewError->message().toStdString();
    // Whitespace is part of a line: the one of three spaces and the two spaces that end the last
    // line must both arrive untouched.
    EXPECT_EQ(outcome.lines,
        QStringList({ "Downloading 10%", "Downloading 50%", "Downloading 100%", "Warning: a caveat", "a", "b",
            "   ", "last line  " }));
    EXPECT_TRUE(outcome.result.isEmpty());
}

TEST_F(BrewStreamingRunnerTest, StartsInItsOwnSessionWithNothingButItsThreeStreams)
{
    run("lines");
    // With an empty log, value(0) gives an empty object whose sid and pid both read 0 and match;
    // the comparison of the stream numbers would still fail then.
    const QJsonObject record = brew.log().value(0);
    // A session leader's session id is its own process id; the next check rules out that it merely
    // inherited the test's session.
    EXPECT_EQ(record.value("sid").toInt(), record.value("pid").toInt());
    EXPECT_NE(record.value("sid").toInt(), int(::getsid(0)));
    const QJsonObject fds = record.value("fds").toObject();
    EXPECT_EQ(fds.keys(), QStringList({ "0", "1", "2" }));
    EXPECT_EQ(fds.value("0").toString(), "/dev/null");
}

TEST_F(BrewStreamingRunnerTest, CollectsStandardOutputOnlyWhenAsked)
{
    const Outcome collected = run("", 20, true, {}, { "outdated", "--json=v2" });
    EXPECT_TRUE(collected.result.contains("\"formulae\"")) << collected.result.toStdString();
    // Collecting comes on top of line delivery and does not replace it.
    EXPECT_FALSE(collected.lines.isEmpty());
}

struct FailureCase {
    const char* scenario;
    QString message;
};

class BrewRunnerFailureTest : public BrewStreamingRunnerTest,
                              public ::testing::WithParamInterface<FailureCase> { };

TEST_P(BrewRunnerFailureTest, NonZeroExitFailsWithTheLastMeaningfulLines)
{
    const Outcome outcome = run(GetParam().scenario);
    // The assertion must stop the test here, since reading an empty optional below would be
    // undefined.
    ASSERT_TRUE(outcome.brewError);
    EXPECT_EQ(outcome.brewError->kind(), BrewError::Kind::failed);
    EXPECT_EQ(outcome.brewError->message(), GetParam().message);
}

// The first message holds ten lines, 3 to 13 without 7, so older output is dropped. The second
// falls back to the exit status.
INSTANTIATE_TEST_SUITE_P(Cases, BrewRunnerFailureTest,
    ::testing::Values(
        FailureCase { "fail",
            "Error line 3\nError line 4\nError line 5\nError line 6\nError line 8\nError line 9\n"
            "Error line 10\nError line 11\nError line 12\nError line 13" },
        FailureCase { "blank-fail", "brew exited with 2" }),
    [](const auto& info) { return test::caseName(info.param.scenario); });

class BrewRunnerPasswordTest : public BrewStreamingRunnerTest,
                               public ::testing::WithParamInterface<const char*> { };

TEST_P(BrewRunnerPasswordTest, PromptWithoutNewlineKillsTheGroupAndOffersTerminal)
{
    const Outcome outcome = run(GetParam());
    ASSERT_TRUE(outcome.brewError);
    EXPECT_EQ(*outcome.brewError, BrewError::needsPassword("brew upgrade git"));
    // The prompt has no newline, yet it must be delivered as the last line before the run fails.
    EXPECT_TRUE(outcome.lines.last().endsWith("word:")) << outcome.lines.join('|').toStdString();
    EXPECT_FALSE(brew.groupIsAlive());
}

INSTANTIATE_TEST_SUITE_P(Prompts, BrewRunnerPasswordTest, ::testing::Values("password", "split-password"),
    [](const auto& info) { return test::caseName(info.param); });

TEST_F(BrewStreamingRunnerTest, TimeLimitKillsTheGroupAndSaysSoInWholeSeconds)
{
    // The limit is cut to whole seconds, not rounded: 1.9 is reported as 1, where rounding would
    // say 2.
    const Outcome outcome = run("hang", 1.9);
    ASSERT_TRUE(outcome.brewError);
    EXPECT_EQ(outcome.brewError->message(), "brew timed out after 1 seconds");
    // groupIsAlive() is also false for an empty log, so the record count has to be settled first
    // for the next check to mean anything.
    ASSERT_EQ(brew.log().size(), 2); // brew, then the grandchild in its group
    EXPECT_FALSE(brew.groupIsAlive());
}

TEST_F(BrewStreamingRunnerTest, CancellationKillsTheGroupAndFailsAsCancelled)
{
    // Stopped once brew and its grandchild run (both have written their ids), well inside the time
    // limit: a run that ignored the stop would end as timed out instead.
    std::stop_source stop;
    // Declared after the stop source, so it is joined before that source is destroyed.
    std::jthread canceller([&] {
        while (brew.log().size() < 2)
            std::this_thread::sleep_for(10ms);
        stop.request_stop();
    });
    const Outcome outcome = run("hang", 60, false, stop.get_token());
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.brewError);
    EXPECT_FALSE(brew.groupIsAlive());
}

TEST_F(BrewStreamingRunnerTest, StopBeforeLaunchRunsNothing)
{
    // The stop is remembered until the next run, which ends as cancelled even though the reason
    // given here is the password.
    runner.stop(BrewStreamingRunner::StopReason::password);
    EXPECT_TRUE(run("lines").cancelled);
    EXPECT_TRUE(brew.log().isEmpty());
}

TEST_F(BrewStreamingRunnerTest, GrandchildHoldingTheOutputDelaysTheEndByAtMostTheDrain)
{
    // The grandchild keeps the output open for 3 s and then prints "late": a run that waited for the
    // output to close would deliver that line too.
    const Outcome outcome = run("grandchild");
    EXPECT_FALSE(outcome.brewError);
    EXPECT_EQ(outcome.lines, QStringList({ "done" }));
}

TEST_F(BrewStreamingRunnerTest, MissingExecutableFailsToLaunch)
{
    // The fixture's run() always uses the fake's path, so this test calls the runner directly.
    Outcome outcome;
    try {
        runner.run({ "/nonexistent/brew", {}, {}, "brew update", 5, false }, [](const QString&) {});
    } catch (const BrewError& error) {
        outcome.brewError = error;
    }
    ASSERT_TRUE(outcome.brewError);
    EXPECT_EQ(outcome.brewError->kind(), BrewError::Kind::failed);
    EXPECT_TRUE(outcome.brewError->message().contains("/nonexistent/brew"));
}
