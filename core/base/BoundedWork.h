#pragma once

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace vellumtide::BoundedWork {

// Thrown by the work (Place::keepGoing) once its caller has given up on it.
struct Abandoned { };

// What the caller and the work's thread share: the caller may give up on a thread stuck in a file system
// that does not answer, which then finishes (or not) on its own, holding all it uses.
struct State {
    using Clock = std::chrono::steady_clock;

    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    QByteArray place;
    std::atomic<bool> abandoned = false;
    // When the work last told where it stands (Place::at): a work still reading is not one that stopped.
    std::atomic<Clock::rep> lastStep = Clock::now().time_since_epoch().count();
};

template <typename Result> struct Slot : State {
    Result result {};
};

// What the work tells its caller while it runs.
class Place {
public:
    explicit Place(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    // What the work reads now, to name it should time run out there; a step forward (waitWhileAdvancing).
    void at(const QByteArray& path) const
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->place = path;
        m_state->lastStep = State::Clock::now().time_since_epoch().count();
    }

    bool isAbandoned() const { return m_state->abandoned.load(); }

    // Ends the work once its caller has given up on it.
    void keepGoing() const
    {
        if (isAbandoned()) throw Abandoned {};
    }

private:
    std::shared_ptr<State> m_state;
};

enum class Ending { finished, stopped, timedOut };

template <typename Result> struct Outcome {
    Ending ending = Ending::timedOut;
    Result result {}; // when finished
    QByteArray place; // what the work read last, when it did not finish
};

// Starts `work(const Place&)` on a thread of its own. A work that does not finish is left to end on its
// own: it may never, where a file system does not answer, so it must hold (by value) all it uses.
template <typename Result, typename Work> std::shared_ptr<Slot<Result>> start(Work work)
{
    auto shared = std::make_shared<Slot<Result>>();
    std::thread([shared, work = std::move(work)] {
        Result result {};
        try {
            result = work(Place(shared));
        } catch (const Abandoned&) {
        }
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->done = true;
        shared->changed.notify_all();
    }).detach();
    return shared;
}

// Waits for a started work until `deadline()` (asked again once it passed: a later one waits on), or until
// `stop` is asked.
template <typename Result, typename Deadline>
Outcome<Result> waitUntil(
    const std::shared_ptr<Slot<Result>>& shared, std::stop_token stop, Deadline deadline)
{
    const std::stop_callback wake(stop, [&shared] {
        const std::lock_guard lock(shared->mutex);
        shared->changed.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    for (auto until = deadline();;) {
        if (shared->changed.wait_until(lock, until, [&] { return shared->done || stop.stop_requested(); }))
            break;
        const auto later = deadline();
        if (later <= until) break;
        until = later;
    }
    if (shared->done && !stop.stop_requested()) return { Ending::finished, shared->result, {} };
    shared->abandoned = true;
    return { stop.stop_requested() ? Ending::stopped : Ending::timedOut, Result {}, shared->place };
}

inline State::Clock::duration seconds(double count)
{
    return std::chrono::milliseconds(static_cast<qint64>(std::max(0.0, count) * 1000));
}

// Waits for a started work at most `timeout` seconds, or until `stop` is asked. Several callers may wait
// for one work; each gets its result.
template <typename Result>
Outcome<Result> waitFor(const std::shared_ptr<Slot<Result>>& shared, double timeout, std::stop_token stop)
{
    const auto deadline = State::Clock::now() + seconds(timeout);
    return waitUntil(shared, std::move(stop), [deadline] { return deadline; });
}

// Waits for a started work as long as it advances: it times out only once `silence` seconds passed without a
// step (Place::at), however long it has run, so that a work still reading a large tree goes on and one stuck
// where a file system stopped answering is given up on. `stop` still ends the wait at once.
template <typename Result>
Outcome<Result> waitWhileAdvancing(
    const std::shared_ptr<Slot<Result>>& shared, double silence, std::stop_token stop)
{
    const State::Clock::duration bound = seconds(silence);
    return waitUntil(shared, std::move(stop), [&shared, bound] {
        return State::Clock::time_point(State::Clock::duration(shared->lastStep.load())) + bound;
    });
}

// Runs `work(const Place&)` on a thread of its own (`start`) and waits for it (`waitFor`).
template <typename Result, typename Work> Outcome<Result> run(double timeout, std::stop_token stop, Work work)
{
    if (timeout <= 0) return {};
    return waitFor(start<Result>(std::move(work)), timeout, std::move(stop));
}

} // namespace vellumtide::BoundedWork
