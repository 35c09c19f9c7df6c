#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

namespace vellumtide {

// Threads that take over parts of measurements in progress, so that one large item keeps every processor
// busy instead of one. A measurement hands a part over only while a helper is idle and fewer threads walk
// than there are helpers: where every processor already walks an item of its own, a handed-over part would
// only add a thread switch. A helper never waits for work queued behind itself, so a handed-over part always
// starts at once.
//
// A part goes straight to the helper that takes it, with no lock that every walk shares: the walks of a scan
// offer parts often, and a shared lock had them wait on each other more than on the disk.
//
// The threads start with the object (they inherit the starting thread's priority) and end with it; parts
// handed over run before it returns. Safe to use from any thread.
class SizeHelpers final {
public:
    // At most `mostHelpers` helpers start, however many are asked for.
    static constexpr int mostHelpers = 64;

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
        return m_idle.load(std::memory_order_relaxed) != 0
            && m_walking.load(std::memory_order_relaxed) < m_width;
    }

    // Hands `part` to an idle helper and returns true; returns false, leaving `part` untouched, when every
    // helper is busy or as many threads walk as there are helpers.
    bool tryHandOver(std::function<void()>& part);

private:
    struct Helper {
        // Released once per part placed in `part`, and once when the helpers end.
        std::counting_semaphore<> given { 0 };
        std::function<void()> part;
        std::jthread thread;
    };

    void serve(Helper& helper, std::uint64_t bit);

    // One bit per helper that waits for a part and was not yet given one.
    std::atomic<std::uint64_t> m_idle = 0;
    // Threads inside a walk now, helpers included, and how many may be before none is handed more.
    std::atomic<int> m_walking = 0;
    int m_width = 0;
    std::atomic<bool> m_ending = false;
    std::vector<std::unique_ptr<Helper>> m_helpers;
};

} // namespace vellumtide
