#pragma once

#include "agents/AgentsModel.h"

#include <QSemaphore>

#include <array>
#include <atomic>

namespace mossgate::test {

// Agent-history index builds that each wait until the test releases them, numbered in the order
// they start, so a test decides which of overlapping reloads ends first.
class HeldIndexBuilds {
public:
    AgentsModel::IndexLoader loader()
    {
        return [this](const QString&) {
            m_released.at(size_t(m_started++)).acquire();
            return vellumtide::AgentHistoryIndex {};
        };
    }
    void release(int build) { m_released.at(size_t(build)).release(); }
    void releaseAll()
    {
        for (QSemaphore& released : m_released)
            released.release();
    }
    int started() const { return m_started; }

private:
    std::array<QSemaphore, 4> m_released;
    std::atomic<int> m_started = 0;
};

} // namespace mossgate::test
