#pragma once

#include "cleanup/ScanSession.h"
#include "services/ToastCenter.h"
#include "support/WorkerCall.h"

#include "scan/ScanOptions.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

namespace mossgate::test {

// A scan engine that sends what the test scripts, from a thread of its own as the real one does.
class FakeScanEngine {
public:
    struct Run final : vellumtide::ScanEngine::ScanRun {
        void cancel() override { cancelled = true; }
        void wait() override { }
        std::atomic<bool> cancelled = false;
    };
    struct Start {
        QString root;
        vellumtide::ScanOptions options;
        vellumtide::ScanEventSink sink;
        std::shared_ptr<Run> run;
    };

    ScanSession::ScanStarter starter()
    {
        return [this](const QString& root, const vellumtide::ScanEngine::OptionsSource& options,
                   vellumtide::ScanEventSink sink) {
            starts.push_back({ root, options(), std::move(sink), std::make_shared<Run>() });
            return starts.back().run;
        };
    }

    // Sends `events` through the sink of scan number `scan` (the latest by default) and returns
    // once all of them are posted, before the session has applied any.
    void send(const std::vector<vellumtide::ScanEvent>& events, int scan = -1)
    {
        const Start& start = starts.at(scan < 0 ? starts.size() - 1 : static_cast<size_t>(scan));
        std::thread worker([&] {
            for (const vellumtide::ScanEvent& event : events)
                start.sink(event);
        });
        worker.join();
    }

    std::vector<Start> starts;
};

// An archive copy whose events the test sends.
class FakeArchive {
public:
    struct Run final : vellumtide::ArchiveService::ArchiveRun {
        // Cancelled unless the run has passed the moment a cancel could still change anything.
        bool cancel() override
        {
            cancelled = !committed;
            return cancelled;
        }
        std::atomic<bool> cancelled = false;
        std::atomic<bool> committed = false;
    };
    struct Start {
        QString folder;
        QString destination;
        vellumtide::ArchiveEventSink sink;
        vellumtide::RecordArchive record;
        std::shared_ptr<Run> run;
    };

    ScanSession::ArchiveStarter starter()
    {
        return [this](const QString& folder, const QString& destination, vellumtide::ArchiveEventSink sink,
                   vellumtide::RecordArchive record) {
            return start(folder, destination, std::move(sink), std::move(record));
        };
    }
    // Writes down a server's destination as user@host:basePath.
    ScanSession::ServerArchiveStarter serverStarter()
    {
        return [this](const QString& folder, const vellumtide::ArchiveLocations::Ssh& to,
                   vellumtide::ArchiveEventSink sink, vellumtide::RecordArchive record) {
            return start(
                folder, to.user + u'@' + to.host + u':' + to.basePath, std::move(sink), std::move(record));
        };
    }
    vellumtide::ArchiveStream stream(const QString& folder, const QString& destination)
    {
        return
            [this, folder, destination](vellumtide::ArchiveEventSink sink, vellumtide::RecordArchive record) {
                return start(folder, destination, std::move(sink), std::move(record));
            };
    }

    // Calls the latest run's record step from a worker thread, as a service does once its copy bears
    // its name; the words of the error it threw, or nothing when the record was written.
    std::optional<QString> record()
    {
        return vellumtide::test::callFromWorker([record = starts.back().record] { record({}); });
    }

    void send(const std::vector<vellumtide::ArchiveEvent>& events)
    {
        std::thread worker([&] {
            for (const vellumtide::ArchiveEvent& event : events)
                starts.back().sink(event);
        });
        worker.join();
    }

    std::vector<Start> starts;

private:
    std::shared_ptr<Run> start(const QString& folder, const QString& destination,
        vellumtide::ArchiveEventSink sink, vellumtide::RecordArchive record)
    {
        starts.push_back(
            { folder, destination, std::move(sink), std::move(record), std::make_shared<Run>() });
        return starts.back().run;
    }
};

// A share that shows up as `folder` once `mountAfterPolls` looks have missed it (never when absent).
class FakeShareMounter final : public vellumtide::ShareMounter {
public:
    void requestMount(const QUrl& share) override { requested.append(share.toString()); }
    std::optional<QString> mountedFolder(const QUrl&, const QString& shareName) const override
    {
        ++polls;
        lastShareName = shareName;
        if (!mountAfterPolls || polls <= *mountAfterPolls) return std::nullopt;
        return folder;
    }

    QString folder;
    std::optional<int> mountAfterPolls;
    QStringList requested;
    mutable int polls = 0;
    mutable QString lastShareName;
};

// Pauses that take no time: each runs when the test says so, and their lengths add up.
class FakeDelay {
public:
    ScanSession::Delay delay()
    {
        return [this](std::chrono::milliseconds length, QObject* context, std::function<void()> then) {
            pending.push_back({ length, QPointer(context), std::move(then) });
        };
    }

    // Ends the pauses one by one, also those the ended ones start; returns how many ended.
    int runAll()
    {
        int ended = 0;
        while (!pending.empty()) {
            Pause pause = std::move(pending.front());
            pending.pop_front();
            elapsed += pause.length;
            ++ended;
            if (pause.context) pause.then();
        }
        return ended;
    }

    std::chrono::milliseconds elapsed { 0 };

private:
    struct Pause {
        std::chrono::milliseconds length;
        QPointer<QObject> context;
        std::function<void()> then;
    };
    std::deque<Pause> pending;
};

// Lets queued calls run until `done` holds; false when it never does.
template <typename Predicate> bool settle(Predicate done)
{
    return QTest::qWaitFor(done, 10000);
}

inline vellumtide::Project makeProject(const QString& url, std::optional<QUuid> parent = std::nullopt,
    std::optional<QString> gitRepoURL = std::nullopt)
{
    return { QUuid::createUuid(), url.section(u'/', -1), url, { QStringLiteral("package.json") }, gitRepoURL,
        parent };
}

inline vellumtide::CleanableItem makeItem(const vellumtide::Project& project, const QString& name,
    vellumtide::CleanConfidence confidence = vellumtide::CleanConfidence::safe)
{
    return { QUuid::createUuid(), project.id, project.url + u'/' + name, name.section(u'/', -1),
        vellumtide::ArtifactKind::dependencies, confidence };
}

inline vellumtide::GitDetails detailsWith(const vellumtide::GitStatus& status,
    std::optional<QString> remote = std::nullopt, std::optional<QDateTime> lastCommit = std::nullopt)
{
    vellumtide::GitDetails details;
    details.status = status;
    details.remoteURL = remote;
    details.lastCommitDate = lastCommit;
    return details;
}

// A session over fake engine, archive, mounter and pauses, with its own toast center.
class ScanSessionTest : public testing::Test {
protected:
    ScanSessionTest()
        : session(toasts,
            ScanSession::Dependencies {
                engine.starter(), archives.starter(), mounter, pauses.delay(), archives.serverStarter() })
    {
    }

    // Starts a scan of `root` and sends `events` followed by the scan's completion.
    void scan(const QString& root, std::vector<vellumtide::ScanEvent> events)
    {
        session.startScan(root);
        events.push_back(vellumtide::ScanEvents::ScanCompleted {});
        engine.send(events);
        ASSERT_TRUE(settle([this] { return !session.isScanning(); }));
    }

    FakeScanEngine engine;
    FakeArchive archives;
    std::shared_ptr<FakeShareMounter> mounter = std::make_shared<FakeShareMounter>();
    FakeDelay pauses;
    ToastCenter toasts;
    ScanSession session;
};

} // namespace mossgate::test
