/*
 * Runs a body on a detached thread that shares one State with the ArchiveTask handle. Events, the
 * commit and cancel all take the same mutex, so either the commit or the cancel wins, and the
 * loser is told by a false return.
 */
#include "archive/ArchiveTask.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vellumtide {

struct ArchiveTask::State {
    ArchiveEventSink sink;
    std::stop_source stop;
    // Recursive, so that a sink may cancel the run from inside an event.
    mutable std::recursive_mutex deliveryMutex;
    bool silenced = false;
    bool committed = false;
    mutable std::mutex endMutex;
    mutable std::condition_variable endChanged;
    bool ended = false;

    void deliver(const ArchiveEvent& event)
    {
        const std::lock_guard lock(deliveryMutex);
        if (!silenced) sink(event);
    }

    bool commit()
    {
        const std::lock_guard lock(deliveryMutex);
        // A cancel that came first has set silenced; dropping the handle only requests the stop,
        // so both are tested.
        committed = !silenced && !stop.stop_requested();
        return committed;
    }
};

std::shared_ptr<ArchiveTask> ArchiveTask::start(ArchiveEventSink sink, Body body)
{
    auto state = std::make_shared<State>();
    state->sink = std::move(sink);
    // The thread's own reference keeps the state alive after the handle is gone.
    std::thread([state, body = std::move(body)] {
        body([&state](const ArchiveEvent& event) { state->deliver(event); }, state->stop.get_token(),
            [&state] { return state->commit(); });
        const std::lock_guard lock(state->endMutex);
        state->ended = true;
        state->endChanged.notify_all();
    }).detach();
    return std::make_shared<ArchiveTask>(std::move(state));
}

ArchiveTask::ArchiveTask(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

ArchiveTask::~ArchiveTask()
{
    m_state->stop.request_stop();
}

bool ArchiveTask::cancel()
{
    {
        // Waits out an event being delivered on another thread, so none starts once this has
        // returned true.
        const std::lock_guard lock(m_state->deliveryMutex);
        if (m_state->committed) return false;
        m_state->silenced = true;
    }
    m_state->stop.request_stop();
    return true;
}

void ArchiveTask::wait() const
{
    std::unique_lock lock(m_state->endMutex);
    // The flag covers a run that ended before the wait began.
    m_state->endChanged.wait(lock, [this] { return m_state->ended; });
}

} // namespace vellumtide
