/*
 * Asks for the deletion of each runtime in turn, sorts the outcomes into removed, failed and
 * pending, then watches the installed runtimes until the pending ones are gone. The steps are held
 * as functions, which the default constructor binds to SimulatorService and pause(). remove()
 * lends its pending list to poll(), which shrinks it; whatever is left becomes `stillRemoving`.
 */
#include "simulators/RuntimeRemover.h"

#include "simulators/SimulatorService.h"

#include "base/Error.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vellumtide {

namespace {

// simctl's words for a runtime whose images are already being taken away.
bool meansRemovalUnderWay(const QString& message)
{
    return message.contains(QLatin1String("no matching images"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("no runtime disk images"), Qt::CaseInsensitive);
}

// A failed query must stay distinct from an empty set: absence from the set counts as removed, so
// an empty one would report every pending runtime as gone.
std::optional<QSet<QString>> installed(const RuntimeRemover::InstalledIDs& installedIDs, std::stop_token stop)
{
    try {
        return installedIDs(stop);
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

RuntimeRemover::RuntimeRemover()
    : RuntimeRemover(
        [](const QStringList& deviceIDs, std::stop_token stop) {
            for (const QString& id : deviceIDs)
                SimulatorService::shutdownDevice(id, stop);
        },
        [](const QString& runtimeID, std::stop_token stop) {
            // `false` asks for the real deletion, not a dry run.
            SimulatorService::deleteRuntime(runtimeID, false, stop);
        },
        [](std::stop_token stop) {
            QSet<QString> ids;
            for (const SimulatorRuntime& runtime : SimulatorService::runtimes(stop))
                ids.insert(runtime.id);
            return ids;
        },
        &RuntimeRemover::pause)
{
}

RuntimeRemover::RuntimeRemover(
    ShutDown shutDown, Delete deleteRuntime, InstalledIDs installedIDs, Sleep sleep)
    : shutDown(std::move(shutDown))
    , deleteRuntime(std::move(deleteRuntime))
    , installedIDs(std::move(installedIDs))
    , sleep(std::move(sleep))
{
}

const RuntimeRemover& RuntimeRemover::standard()
{
    static const RuntimeRemover remover;
    return remover;
}

void RuntimeRemover::pause(double seconds, std::stop_token stop)
{
    // Nothing notifies this local condition and its predicate stays false, so the wait ends only
    // by the timeout or by a stop request.
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait_for(lock, stop,
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)),
        [] { return false; });
}

RuntimeRemover::Result RuntimeRemover::remove(
    const QList<Item>& items, const OnPhase& onPhase, std::stop_token stop) const
{
    Result result;
    QStringList pending;
    for (const Item& item : items) {
        onPhase(item.runtimeID, Removing {});
        if (!item.deviceIDs.isEmpty()) shutDown(item.deviceIDs, stop);
        try {
            deleteRuntime(item.runtimeID, stop);
            // Success means only that simctl took the request; poll() finds out when the image is
            // gone.
            pending.append(item.runtimeID);
            continue;
        } catch (const Error& error) {
            // After a failure the installed list decides before the message does: a runtime no
            // longer listed is removed, whatever the error said. If the list can't be had, only
            // the message is left to go by.
            const std::optional<QSet<QString>> ids = installed(installedIDs, stop);
            if (ids && !ids->contains(item.runtimeID)) {
                result.removed.append(item.runtimeID);
                onPhase(item.runtimeID, Removed {});
            } else if (meansRemovalUnderWay(error.message())) {
                pending.append(item.runtimeID);
            } else {
                result.failed.insert(item.runtimeID, error.message());
                onPhase(item.runtimeID, Failed { error.message() });
            }
        }
    }
    if (!pending.isEmpty()) poll(pending, result, onPhase, stop);
    result.stillRemoving = pending;
    return result;
}

void RuntimeRemover::poll(
    QStringList& pending, Result& result, const OnPhase& onPhase, std::stop_token stop) const
{
    // `elapsed` sums the pauses, not the time the queries take. With 2 s and 180 s that makes up
    // to 91 polls with 90 pauses between them.
    for (double elapsed = 0;;) {
        // A failed query changes nothing in `pending`; the next poll asks again.
        if (const std::optional<QSet<QString>> ids = installed(installedIDs, stop)) {
            for (const QString& id : std::as_const(pending))
                if (!ids->contains(id)) {
                    result.removed.append(id);
                    onPhase(id, Removed {});
                }
            pending.removeIf([&ids](const QString& id) { return !ids->contains(id); });
        }
        // Without a positive interval the elapsed count would never reach the budget.
        if (pending.isEmpty() || elapsed >= timeout || stop.stop_requested() || pollInterval <= 0) return;
        sleep(pollInterval, stop);
        elapsed += pollInterval;
    }
}

} // namespace vellumtide
