#pragma once

// Helpers shared by the scan engine's tests: a recorded scan and the checks every scan must pass.

#include "git/CanonicalURL.h"
#include "scan/ScanEngine.h"
#include "scan/ScanOptions.h"

#include "support/AllocatedBytes.h"
#include "support/GitRepoBuilder.h"
#include "support/NpmRecord.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace vellumtide::test {

// The canonical form of a path, as the walk gives project and item paths.
inline QString canonical(const QString& path)
{
    return QDir::cleanPath(canonicalURL(path));
}

// "name:kind:confidence" of each item, in the items' order.
inline QStringList itemSummaries(const QList<CleanableItem>& items)
{
    QStringList summaries;
    for (const CleanableItem& item : items)
        summaries.append(item.name + ":" + toString(item.kind) + ":" + toString(item.confidence));
    return summaries;
}

// A project at the root of a repository that is fully synced with its remote, whose ignored
// node_modules holds a package npm installed.
inline GitRepoBuilder syncedProject()
{
    GitRepoBuilder repo;
    repo.write("package.json", "{}\n")
        .write(".gitignore", "node_modules/\n")
        .write("node_modules/dep/index.js", "x\n")
        .write("node_modules/.package-lock.json", hiddenLockfile({ "dep" }));
    repo.commit("first").addBareRemote();
    repo.push();
    return repo;
}

// A clone at `relativePath` inside `outer`, fully synced with a remote of its own and recorded in `outer`,
// whose configuration says to overlook the clone's changes (the scan does not); `outer` must have a remote.
inline GitRepoBuilder addNestedClone(GitRepoBuilder& outer, const QString& relativePath)
{
    GitRepoBuilder inner = outer.nested(relativePath);
    const QString remote = QDir(relativePath).dirName();
    inner.write("Cargo.toml").commit().addBareRemote(remote);
    inner.push(remote);
    outer.git({ "config", "diff.ignoreSubmodules", "dirty" });
    outer.commit("add " + relativePath).push();
    return inner;
}

// Every event of one scan, in the order the sink received them.
struct RecordedScan {
    std::vector<ScanEvent> events;

    template <typename Event> std::vector<Event> all() const
    {
        std::vector<Event> found;
        for (const ScanEvent& event : events)
            if (const auto* match = std::get_if<Event>(&event)) found.push_back(*match);
        return found;
    }

    template <typename Event> std::vector<size_t> positions() const
    {
        std::vector<size_t> found;
        for (size_t i = 0; i < events.size(); ++i)
            if (std::holds_alternative<Event>(events[i])) found.push_back(i);
        return found;
    }

    QList<Project> projects() const
    {
        QList<Project> found;
        for (const auto& event : all<ScanEvents::ProjectDiscovered>())
            found.append(event.project);
        return found;
    }

    const Project* project(const QString& url) const
    {
        for (const ScanEvent& event : events)
            if (const auto* found = std::get_if<ScanEvents::ProjectDiscovered>(&event))
                if (found->project.url == url) return &found->project;
        return nullptr;
    }

    std::optional<GitDetails> detailsOf(const QString& url) const
    {
        const Project* owner = project(url);
        for (const auto& event : all<ScanEvents::GitStatusUpdated>())
            if (owner && event.projectID == owner->id) return event.details;
        return std::nullopt;
    }

    std::optional<QList<CleanableItem>> itemsOf(const QString& url) const
    {
        const Project* owner = project(url);
        for (const auto& event : all<ScanEvents::ItemsClassified>())
            if (owner && event.projectID == owner->id) return event.items;
        return std::nullopt;
    }

    QHash<QUuid, qint64> sizes() const
    {
        QHash<QUuid, qint64> found;
        for (const auto& event : all<ScanEvents::SizeUpdated>())
            found.insert(event.itemID, event.bytes);
        return found;
    }
};

// Runs a whole scan and waits for its end. When `cancelAfter` says yes to an event, the scan is
// cancelled from inside the sink, right after that event was recorded.
inline RecordedScan recordScan(const QString& root, const ScanOptions& options = {},
    ScanEngine::Parameters parameters = {}, std::function<bool(const ScanEvent&)> cancelAfter = {})
{
    RecordedScan log;
    std::promise<std::shared_ptr<ScanEngine::ScanRun>> started;
    std::shared_future<std::shared_ptr<ScanEngine::ScanRun>> run = started.get_future().share();
    // The sink takes the run by reference: a copy would be owned by the run it points at, and neither
    // would ever go.
    started.set_value(ScanEngine::scanWith(
        root, options,
        [&log, &run, cancelAfter](const ScanEvent& event) {
            log.events.push_back(event);
            if (cancelAfter && cancelAfter(event)) run.get()->cancel();
        },
        std::move(parameters)));
    run.get()->wait();
    return log;
}

// Every item the scan in `log` classified, by its path.
inline QHash<QString, CleanableItem> itemsByPath(const RecordedScan& log)
{
    QHash<QString, CleanableItem> found;
    for (const auto& classified : log.all<ScanEvents::ItemsClassified>())
        for (const CleanableItem& item : classified.items)
            found.insert(QDir::cleanPath(item.url), item);
    return found;
}

template <typename Event> bool is(const ScanEvent& event)
{
    return std::holds_alternative<Event>(event);
}

// What every scan must show, finished or stopped: walk events first, each project's git state before its
// items, each project's items before their sizes, at most one of each per project or item, and exactly one
// ScanCompleted, at the end.
inline void expectEngineOrder(const RecordedScan& log)
{
    ASSERT_FALSE(log.events.empty());
    EXPECT_TRUE(is<ScanEvents::ScanCompleted>(log.events.back()));
    EXPECT_EQ(log.positions<ScanEvents::ScanCompleted>().size(), 1u);

    const auto discovered = log.positions<ScanEvents::ProjectDiscovered>();
    const auto progress = log.positions<ScanEvents::Progress>();
    const auto statuses = log.positions<ScanEvents::GitStatusUpdated>();
    const auto classified = log.positions<ScanEvents::ItemsClassified>();
    const size_t walkEnd
        = std::max(discovered.empty() ? 0 : discovered.back(), progress.empty() ? 0 : progress.back());
    if (!statuses.empty()) {
        EXPECT_GT(statuses.front(), walkEnd);
    }

    QSet<QUuid> reported;
    QSet<QUuid> classifiedProjects;
    QHash<QUuid, int> itemsSeen;
    for (const ScanEvent& event : log.events) {
        if (const auto* status = std::get_if<ScanEvents::GitStatusUpdated>(&event)) {
            EXPECT_FALSE(reported.contains(status->projectID));
            reported.insert(status->projectID);
        } else if (const auto* items = std::get_if<ScanEvents::ItemsClassified>(&event)) {
            EXPECT_TRUE(reported.contains(items->projectID)) << "items before their git state";
            EXPECT_FALSE(classifiedProjects.contains(items->projectID));
            classifiedProjects.insert(items->projectID);
            for (const CleanableItem& item : items->items)
                itemsSeen.insert(item.id, 0);
        } else if (const auto* size = std::get_if<ScanEvents::SizeUpdated>(&event)) {
            ASSERT_TRUE(itemsSeen.contains(size->itemID)) << "a size before its item";
            EXPECT_EQ(++itemsSeen[size->itemID], 1) << "two sizes for one item";
        }
    }
}

// Every item of a finished scan got exactly one size, and each equals what the disk reports for it.
inline void expectSizesMatchTheDisk(const RecordedScan& log)
{
    const QHash<QUuid, qint64> sizes = log.sizes();
    for (const auto& classified : log.all<ScanEvents::ItemsClassified>()) {
        for (const CleanableItem& item : classified.items) {
            ASSERT_TRUE(sizes.contains(item.id)) << qPrintable(item.url);
            EXPECT_EQ(sizes.value(item.id), allocatedBytes(item.url)) << qPrintable(item.url);
        }
    }
}

} // namespace vellumtide::test
