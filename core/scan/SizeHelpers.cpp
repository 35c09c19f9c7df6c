#include "scan/SizeHelpers.h"

#include <system_error>

namespace vellumtide {

namespace {

// The helpers the calling thread is counted with, by the outermost of the walks it nests.
thread_local SizeHelpers* countedWith = nullptr;

} // namespace

SizeHelpers::Walking::Walking(SizeHelpers* helpers)
{
    if (helpers == nullptr || countedWith != nullptr) return;
    countedWith = m_helpers = helpers;
    helpers->m_walking.fetch_add(1, std::memory_order_relaxed);
}

SizeHelpers::Walking::~Walking()
{
    if (m_helpers == nullptr) return;
    m_helpers->m_walking.fetch_sub(1, std::memory_order_relaxed);
    countedWith = nullptr;
}

SizeHelpers::SizeHelpers(int count)
    : m_width(count)
{
    try {
        for (int started = 0; started < count; ++started)
            m_threads.emplace_back([this](const std::stop_token& stop) { serve(stop); });
    } catch (const std::system_error&) {
        // Out of threads: measurements go on with fewer helpers, or alone.
    }
}

SizeHelpers::~SizeHelpers()
{
    for (std::jthread& thread : m_threads)
        thread.request_stop();
    m_changed.notify_all();
    m_threads.clear();
}

bool SizeHelpers::tryHandOver(std::function<void()>& part)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_idle <= static_cast<int>(m_parts.size())
            || m_walking.load(std::memory_order_relaxed) >= m_width)
            return false;
        m_parts.push_back(std::move(part));
        m_free = m_idle - static_cast<int>(m_parts.size());
    }
    m_changed.notify_one();
    return true;
}

void SizeHelpers::serve(const std::stop_token& stop)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_free = m_idle - static_cast<int>(m_parts.size());
        m_changed.wait(lock, stop, [this] { return !m_parts.empty(); });
        --m_idle;
        if (m_parts.empty()) return; // stopped with nothing left to run
        std::function<void()> part = std::move(m_parts.front());
        m_parts.pop_front();
        m_free = m_idle - static_cast<int>(m_parts.size());
        lock.unlock();
        part();
        lock.lock();
    }
}

} // namespace vellumtide
