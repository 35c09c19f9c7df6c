#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace vellumtide {

// Threads that take over parts of measurements in progress, so that one large item keeps every processor
// busy instead of one. A measurement hands a part over only while a helper is idle and fewer threads walk
// than there are helpers: where every processor already walks an item of its own, a handed-over part would
// only add a thread switch. A helper never waits for work queued behind itself, so a handed-over part always
// starts at once.
//
// The threads start with the object (they inherit the starting thread's priority) and end with it; parts
// still queued then are run before it returns. Safe to use from any thread.
class SizeHelpers final {
public:
    explicit SizeHelpers(int count);
    ~SizeHelpers();
    SizeHelpers(const SizeHelpers&) = delete;
    SizeHelpers& operator=(const SizeHelpers&) = delete;

    // Counts the calling thread among those that walk, for as long as it lives; a thread counts once
    // however many walks it nests.
    class Walking final {
    public:
        explicit Walking(SizeHelpers* helpers);
        ~Walking();
        Walking(const Walking&) = delete;
        Walking& operator=(const Walking&) = delete;

    private:
        SizeHelpers* m_helpers = nullptr;
    };

    // Whether a helper would take a part now; a hint that may be out of date by the time one is offered.
    bool anyIdle() const
    {
        return m_free.load(std::memory_order_relaxed) > 0
            && m_walking.load(std::memory_order_relaxed) < m_width;
    }

    // Hands `part` to an idle helper and returns true; returns false, leaving `part` untouched, when every
    // helper is busy or as many threads walk as there are helpers.
    bool tryHandOver(std::function<void()>& part);

private:
    void serve(const std::stop_token& stop);

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<std::function<void()>> m_parts;
    int m_idle = 0;
    // Idle helpers not yet promised a part; read without the lock to refuse quickly.
    std::atomic<int> m_free = 0;
    // Threads inside a walk now, helpers included, and how many may be before none is handed more.
    std::atomic<int> m_walking = 0;
    int m_width = 0;
    std::vector<std::jthread> m_threads;
};

} // namespace vellumtide
