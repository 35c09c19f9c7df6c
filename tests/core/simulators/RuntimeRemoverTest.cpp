/*
 * Checks how runtimes are deleted one after another and then polled for until a listing no longer
 * shows them, without running a tool or waiting. The fixture hands the remover four scripted steps
 * (shut down, delete, list, sleep) that write into one log together with the reported phases, so a
 * test can compare the whole sequence. A test sets its failures and listings first, then calls
 * remove() and checks the log and the result, which holds the removed, the still removing and the
 * failed runtimes. The real pause is tested on its own at the end.
 */
#include "simulators/RuntimeRemover.h"

#include "base/Error.h"

#include <gtest/gtest.h>

#include <future>

#include <chrono>

using namespace vellumtide;

namespace {

// Steps that write what they are asked into one log, with the reports, so that tests see the order.
class ScriptedRemoval : public testing::Test {
protected:
    // The steps capture the fixture by pointer, so a remover made here must not outlive its test.
    RuntimeRemover remover()
    {
        RuntimeRemover remover(
            [this](const QStringList& devices, std::stop_token) { log << "shutDown " + devices.join(u' '); },
            [this](const QString& id, std::stop_token) {
                // Logged before the throw, so a deletion that fails still shows in the log.
                log << "delete " + id;
                if (deleteFailures.contains(id)) throw Error(deleteFailures.value(id));
            },
            [this](std::stop_token) {
                log << QStringLiteral("installed");
                // The index is clamped to the last answer: with two answers, calls 0, 1, 2 and 3
                // read entries 0, 1, 1 and 1. The list must never be empty, or the index would be
                // -1.
                const auto answer = answers.at(std::min(installedCalls++, answers.size() - 1));
                if (!answer) throw Error(QStringLiteral("listing failed"));
                return *answer;
            },
            [this](double seconds, std::stop_token) {
                log << "sleep " + QString::number(seconds);
                if (onSleep) onSleep();
            });
        remover.pollInterval = 1;
        remover.timeout = 3;
        return remover;
    }

    RuntimeRemover::Result remove(const QList<RuntimeRemover::Item>& items)
    {
        return remover().remove(items, report, stop.get_token());
    }

    qsizetype count(const QString& entry) const { return log.count(entry); }

    QStringList log;
    QHash<QString, QString> deleteFailures;
    QList<std::optional<QSet<QString>>> answers { QSet<QString> {} }; // the last one repeats
    qsizetype installedCalls = 0;
    // Runs inside the sleep step, so a test can ask for a stop between two listings.
    std::function<void()> onSleep;
    std::stop_source stop;
    RuntimeRemover::OnPhase report = [this](const QString& id, const RuntimeRemover::Phase& phase) {
        if (std::holds_alternative<RuntimeRemover::Removing>(phase)) log << "removing " + id;
        if (std::holds_alternative<RuntimeRemover::Removed>(phase)) log << "removed " + id;
        if (const auto* failed = std::get_if<RuntimeRemover::Failed>(&phase))
            log << "failed " + id + ": " + failed->message;
    };
};

} // namespace

TEST_F(ScriptedRemoval, NothingToRemoveRunsNoStepAndReportsNothing)
{
    EXPECT_EQ(remove({}), RuntimeRemover::Result {});
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ScriptedRemoval, ItemsGoOneAfterAnotherThenOnePollFindsThemGone)
{
    // B has no devices, so no shutdown is logged for it. Both deletions come before the one
    // listing that settles A and B together.
    const RuntimeRemover::Result result = remove({ { "A", { "a1", "a2" } }, { "B", {} } });
    EXPECT_EQ(log,
        QStringList({ "removing A", "shutDown a1 a2", "delete A", "removing B", "delete B", "installed",
            "removed A", "removed B" }));
    EXPECT_EQ(result, (RuntimeRemover::Result { { "A", "B" }, {}, {} }));
}

TEST_F(ScriptedRemoval, AFailedDeletionOfARuntimeAlreadyGoneCountsAsRemovedAtOnce)
{
    // The listing taken right after the failure lacks A, and that outweighs the error. Nothing is
    // left to wait for, so no second listing follows.
    deleteFailures.insert("A", "simctl exited with 1");
    const RuntimeRemover::Result result = remove({ { "A", {} } });
    EXPECT_EQ(log, QStringList({ "removing A", "delete A", "installed", "removed A" }));
    EXPECT_EQ(result.removed, QStringList { "A" });
}

TEST_F(ScriptedRemoval, AnotherFailureOfAnInstalledRuntimeIsReportedAndNotPolled)
{
    deleteFailures.insert("A", "The runtime is in use.");
    answers = { QSet<QString> { "A" } };
    const RuntimeRemover::Result result = remove({ { "A", {} } });
    EXPECT_EQ(
        log, QStringList({ "removing A", "delete A", "installed", "failed A: The runtime is in use." }));
    EXPECT_EQ(result, (RuntimeRemover::Result { {}, {}, { { "A", "The runtime is in use." } } }));
}

struct UnderWayCase {
    const char* message;
    bool underWay;
};

class FailedDeletionWithoutListing : public ScriptedRemoval,
                                     public testing::WithParamInterface<UnderWayCase> { };

TEST_P(FailedDeletionWithoutListing, IsJudgedByItsMessageAlone)
{
    deleteFailures.insert("A", GetParam().message);
    // The first listing, taken to judge the failure, fails itself, so the message has to decide.
    // The second answers the poll, which takes place just for a deletion that counts as under way.
    answers = { std::nullopt, QSet<QString> {} };
    const RuntimeRemover::Result result = remove({ { "A", {} } });
    if (GetParam().underWay) {
        EXPECT_EQ(result, (RuntimeRemover::Result { { "A" }, {}, {} }));
        EXPECT_EQ(count("installed"), 2);
    } else {
        EXPECT_EQ(result, (RuntimeRemover::Result { {}, {}, { { "A", GetParam().message } } }));
        EXPECT_EQ(count("installed"), 1);
    }
}

// The accepted messages vary in letter case and in the words around the telling phrase, so neither
// an exact nor a case-sensitive comparison would pass.
INSTANTIATE_TEST_SUITE_P(Messages, FailedDeletionWithoutListing,
    testing::Values(UnderWayCase { "NO MATCHING IMAGES found", true },
        UnderWayCase { "There are No Runtime Disk Images to delete", true },
        UnderWayCase { "Permission denied", false }),
    [](const auto& info) {
        return std::string(info.param.underWay ? "UnderWay_" : "Failed_") + std::to_string(info.index);
    });

TEST_F(ScriptedRemoval, ARuntimeThatNeverGoesIsPolledUntilTheBudgetAndStaysRemoving)
{
    answers = { QSet<QString> { "A" } };
    EXPECT_EQ(remove({ { "A", {} } }), (RuntimeRemover::Result { {}, { "A" }, {} }));
    EXPECT_EQ(count("installed"), 4); // at 0, 1, 2 and 3 seconds
    EXPECT_EQ(count("sleep 1"), 3);
}

TEST_F(ScriptedRemoval, WithTheDefaultsANeverGoneRuntimeIsPolled91TimesWith90Pauses)
{
    RuntimeRemover standard = remover();
    // remover() shortens both times for the other tests; here they are put back from a
    // default-built remover. Polls at 0, 2, 4 and so on up to 180 seconds make 91 listings with 90
    // pauses between them.
    standard.pollInterval = RuntimeRemover().pollInterval;
    standard.timeout = RuntimeRemover().timeout;
    answers = { QSet<QString> { "A" } };
    EXPECT_EQ(standard.remove({ { "A", {} } }, report).stillRemoving, QStringList { "A" });
    EXPECT_EQ(count("installed"), 91);
    EXPECT_EQ(count("sleep 2"), 90);
}

TEST_F(ScriptedRemoval, ABudgetOfZeroOrAnIntervalOfZeroPollsOnceWithoutPause)
{
    // Both removers share this one answer and log, so the two listings counted below are one for
    // each.
    answers = { QSet<QString> { "A", "B" } };
    RuntimeRemover noBudget = remover();
    noBudget.timeout = 0;
    EXPECT_EQ(noBudget.remove({ { "A", {} } }, report).stillRemoving, QStringList { "A" });
    RuntimeRemover noInterval = remover();
    noInterval.pollInterval = 0;
    EXPECT_EQ(noInterval.remove({ { "B", {} } }, report).stillRemoving, QStringList { "B" });
    EXPECT_EQ(count("installed"), 2);
    EXPECT_FALSE(log.join(u'\n').contains("sleep"));
}

TEST_F(ScriptedRemoval, AListingThatAlwaysFailsChangesNothingWhilePolling)
{
    // A failed listing says nothing about what is gone: both runtimes stay in the removing list,
    // and the polling still goes on to its fourth and last listing.
    answers = { std::nullopt };
    EXPECT_EQ(remove({ { "A", {} }, { "B", {} } }), (RuntimeRemover::Result { {}, { "A", "B" }, {} }));
    EXPECT_EQ(count("installed"), 4);
}

TEST_F(ScriptedRemoval, CancellingEndsThePollingAfterOneMorePollKeepingWhatWasFound)
{
    answers = { QSet<QString> { "A", "B" }, QSet<QString> { "B" } };
    // The stop arrives during the first pause. The poll after it still runs and finds A gone, then
    // the polling ends with B left as still removing.
    onSleep = [this] { stop.request_stop(); };
    EXPECT_EQ(remove({ { "A", {} }, { "B", {} } }), (RuntimeRemover::Result { { "A" }, { "B" }, {} }));
    EXPECT_EQ(count("installed"), 2);
    EXPECT_EQ(count("sleep 1"), 1);
}

TEST_F(ScriptedRemoval, RemovedListsTheRuntimesGoneAfterAFailureFirstThenThoseFoundWhilePolling)
{
    deleteFailures.insert("C", "gone already");
    // The first answer judges C's failure: C is not in it, so C counts as removed at once. The
    // other three answer the polls, where nothing, then B, then A has gone.
    answers
        = { QSet<QString> { "A", "B" }, QSet<QString> { "A", "B" }, QSet<QString> { "A" }, QSet<QString> {} };
    EXPECT_EQ(remove({ { "A", {} }, { "B", {} }, { "C", {} } }).removed, QStringList({ "C", "B", "A" }));
}

// An hour's pause: only the stop can end it while the test runs.
TEST(RuntimeRemoverPause, EndsQuietlyWhenStoppedBeforeOrDuringIt)
{
    std::stop_source stoppedBefore;
    stoppedBefore.request_stop();
    // Runs on the test's own thread, so a pause that ignored an earlier stop would hold the test
    // here.
    RuntimeRemover::pause(3600, stoppedBefore.get_token());

    std::stop_source stop;
    std::future<void> pausing
        = std::async(std::launch::async, [token = stop.get_token()] { RuntimeRemover::pause(3600, token); });
    // The stop may come before the other thread has entered the pause or while it waits; both have
    // to end it.
    stop.request_stop();
    ASSERT_EQ(pausing.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    // Rethrows whatever the pause threw, which is how the test knows that it ended quietly.
    pausing.get();
}
