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
// busy instead of one. A measurement hands a part over only while a helper is idle; a helper never waits
// for work queued behind itself, so a handed-over part always starts at once.
//
// The threads start with the object (they inherit the starting thread's priority) and end with it; parts
// still queued then are run before it returns. Safe to use from any thread.
class SizeHelpers final {
public:
    explicit SizeHelpers(int count);
    ~SizeHelpers();
    SizeHelpers(const SizeHelpers&) = delete;
    SizeHelpers& operator=(const SizeHelpers&) = delete;

    // Whether a helper would take a part now; a hint that may be out of date by the time one is offered.
    bool anyIdle() const { return m_free.load(std::memory_order_relaxed) > 0; }

    // Hands `part` to an idle helper and returns true; returns false, leaving `part` untouched, when every
    // helper is busy.
    bool tryHandOver(std::function<void()>& part);

private:
    void serve(const std::stop_token& stop);

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<std::function<void()>> m_parts;
    int m_idle = 0;
    // Idle helpers not yet promised a part; read without the lock to refuse quickly.
    std::atomic<int> m_free = 0;
    std::vector<std::jthread> m_threads;
};

} // namespace vellumtide
