#pragma once

#include "archive/ArchiveService.h"

#include <functional>
#include <memory>
#include <stop_token>

namespace vellumtide {

// A transfer running on a thread of its own. Events reach the sink in order until the run ends or
// is cancelled; cancel() and the destruction of the last handle ask the body to stop (neither waits),
// and from the moment cancel() returns no event reaches the sink, the Failed of the cancellation
// included. The sink may call cancel() itself.
class ArchiveTask final : public ArchiveService::ArchiveRun {
public:
    using Body = std::function<void(const ArchiveEventSink& emit, std::stop_token stop)>;

    static std::shared_ptr<ArchiveTask> start(ArchiveEventSink sink, Body body);

    ~ArchiveTask() override;
    void cancel() override;

    // Blocks until the body has returned: after that, nothing of the run touches the disk any more.
    void wait() const;

    struct State;
    explicit ArchiveTask(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

} // namespace vellumtide
