/*
 * Drives UpdaterModel with a fake updater that answers from an UpdaterRecord and writes down what
 * it is asked. The model learns whether a check is allowed through the event loop, so tests call
 * processEvents before they expect that value to change. Where a record is used it is declared
 * before the model, because the fake keeps a reference to it and must not outlive it.
 */
#include "services/UpdaterModel.h"
#include "app/services/FakeUpdater.h"
#include "platform/Updater.h"
#include "support/TestNames.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <thread>

using namespace mossgate;

struct FeedCase {
    const char* name;
    QStringList arguments;
    std::optional<QString> feed;
};

class UpdaterFeedTest : public ::testing::TestWithParam<FeedCase> { };

TEST_P(UpdaterFeedTest, DelegateAnswersTheHttpsFeedOnEveryCall)
{
    UpdaterRecord record;
    const auto model = makeUpdaterModel(record, GetParam().arguments);

    ASSERT_NE(record.delegate, nullptr);
    EXPECT_EQ(record.delegate->feedURLString(), GetParam().feed);
    // Asked again because the first call must not use the answer up.
    EXPECT_EQ(record.delegate->feedURLString(), GetParam().feed);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdaterFeedTest,
    ::testing::Values(FeedCase { "absent", { "app" }, std::nullopt },
        FeedCase { "https_feed", { "app", "--update-feed", "https://updates.example.org/feed.xml" },
            "https://updates.example.org/feed.xml" },
        FeedCase { "last_argument", { "app", "--update-feed" }, std::nullopt },
        FeedCase { "first_wins",
            { "app", "--update-feed", "https://a.example/1", "--update-feed", "https://b.example/2" },
            "https://a.example/1" },
        FeedCase {
            "http_refused", { "app", "--update-feed", "http://updates.example.org/feed.xml" }, std::nullopt },
        FeedCase { "file_refused", { "app", "--update-feed", "file:///tmp/feed.xml" }, std::nullopt },
        FeedCase { "no_host_refused", { "app", "--update-feed", "https:///feed.xml" }, std::nullopt },
        FeedCase { "option_as_value", { "app", "--update-feed", "--home" }, std::nullopt }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(UpdaterModelTest, CanCheckArrivesOnlyThroughTheEventLoop)
{
    UpdaterRecord record;
    const auto model = makeUpdaterModel(record);
    QSignalSpy changes(model.get(), &UpdaterModel::canCheckForUpdatesChanged);

    EXPECT_FALSE(model->canCheckForUpdates());
    QCoreApplication::processEvents();

    EXPECT_TRUE(model->canCheckForUpdates());
    EXPECT_EQ(changes.size(), 1);
}

// The updater's observation may fire on any thread.
void emitFromAnotherThread(Updater* updater, bool canCheck)
{
    // Joining makes sure the signal has been emitted before the caller goes on, so a value still
    // unchanged then means that delivery waits for the event loop.
    std::thread([=] { Q_EMIT updater->canCheckForUpdatesChanged(canCheck); }).join();
}

TEST(UpdaterModelTest, ChangeFromAnotherThreadReachesTheMainThread)
{
    UpdaterRecord record;
    record.canCheck = false;
    const auto model = makeUpdaterModel(record);
    // Delivers what was queued while the model was built, so the spy counts only the change sent
    // from the thread.
    QCoreApplication::processEvents();
    QSignalSpy changes(model.get(), &UpdaterModel::canCheckForUpdatesChanged);

    emitFromAnotherThread(record.updater, true);
    EXPECT_FALSE(model->canCheckForUpdates());
    QCoreApplication::processEvents();

    EXPECT_TRUE(model->canCheckForUpdates());
    EXPECT_EQ(changes.size(), 1);
}

TEST(UpdaterModelTest, EveryAutomaticCheckWriteReachesTheUpdater)
{
    UpdaterRecord record;
    const auto model = makeUpdaterModel(record);
    QSignalSpy changes(model.get(), &UpdaterModel::automaticallyChecksChanged);
    ASSERT_TRUE(model->automaticallyChecks());

    // The value is already true, so nobody is notified, yet the write still goes to the updater.
    model->setAutomaticallyChecks(true);
    EXPECT_TRUE(changes.isEmpty());
    model->setAutomaticallyChecks(false);

    // The fake goes on answering true, so this false is the model's own value.
    EXPECT_FALSE(model->automaticallyChecks());
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(record.automaticWrites, QList<bool>({ true, false }));
}

TEST(UpdaterModelTest, CheckIsSentOnlyWhileAllowed)
{
    UpdaterRecord record;
    const auto model = makeUpdaterModel(record);
    // The record allows checks, but the model has not heard so before the event loop runs, and it
    // drops this request.
    model->checkForUpdates();
    EXPECT_EQ(record.checks, 0);

    QCoreApplication::processEvents();
    model->checkForUpdates();
    EXPECT_EQ(record.checks, 1);
}

TEST(UpdaterModelTest, WithoutAnUpdateFrameworkChecksStayDisabled)
{
    UpdaterModel model;
    QCoreApplication::processEvents();

    EXPECT_FALSE(model.canCheckForUpdates());
    EXPECT_FALSE(model.automaticallyChecks());
}
