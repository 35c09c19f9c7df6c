#include "scan/SizeHelpers.h"

#include <algorithm>
#include <bit>
#include <system_error>
#include <utility>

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
        for (int started = 0; started < std::min(count, mostHelpers); ++started) {
            auto helper = std::make_unique<Helper>();
            Helper& serving = *helper;
            const std::uint64_t bit = std::uint64_t(1) << started;
            m_helpers.push_back(std::move(helper));
            serving.thread = std::jthread([this, &serving, bit] { serve(serving, bit); });
        }
    } catch (const std::system_error&) {
        // Out of threads: measurements go on with fewer helpers, or alone.
        if (!m_helpers.empty() && !m_helpers.back()->thread.joinable()) m_helpers.pop_back();
    }
}

SizeHelpers::~SizeHelpers()
{
    m_ending = true;
    for (const std::unique_ptr<Helper>& helper : m_helpers)
        helper->given.release();
    m_helpers.clear(); // joins each helper once it has run what it was given
}

bool SizeHelpers::tryHandOver(std::function<void()>& part)
{
    if (m_walking.load(std::memory_order_relaxed) >= m_width) return false;
    std::uint64_t idle = m_idle.load(std::memory_order_acquire);
    while (idle != 0) {
        const std::uint64_t bit = idle & -idle;
        if (!m_idle.compare_exchange_weak(idle, idle & ~bit, std::memory_order_acq_rel)) continue;
        // The helper of that bit waits for exactly this part: nothing else may give it one now.
        Helper& helper = *m_helpers[size_t(std::countr_zero(bit))];
        helper.part = std::move(part);
        helper.given.release();
        return true;
    }
    return false;
}

void SizeHelpers::serve(Helper& helper, std::uint64_t bit)
{
    for (;;) {
        if (!m_ending) m_idle.fetch_or(bit, std::memory_order_release);
        helper.given.acquire();
        if (helper.part) {
            std::function<void()> part = std::move(helper.part);
            helper.part = nullptr;
            part();
        }
        if (m_ending) {
            // A part given just before the end is run before the helper goes.
            if (helper.given.try_acquire() && helper.part) std::exchange(helper.part, nullptr)();
            return;
        }
    }
}

} // namespace vellumtide
