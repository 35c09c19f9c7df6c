#pragma once

#include "agents/AgentsModel.h"

#include <QFutureWatcher>
#include <QSemaphore>
#include <QSignalSpy>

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

    // Releases `build`, the oldest one still held, and waits until `model` has taken its result: the
    // model's watcher of that build (its oldest, children keep their order) has said it finished, and
    // the model, connected to it first, has handled that.
    bool releaseAndAwait(int build, const AgentsModel& model)
    {
        auto* watcher = model.findChild<QFutureWatcherBase*>(QString(), Qt::FindDirectChildrenOnly);
        if (!watcher) return false;
        QSignalSpy handled(watcher, &QFutureWatcherBase::finished);
        release(build);
        return handled.wait(10000);
    }

private:
    std::array<QSemaphore, 4> m_released;
    std::atomic<int> m_started = 0;
};

} // namespace mossgate::test
