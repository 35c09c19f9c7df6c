#pragma once

#include "archive/ArchiveService.h"

#include <functional>
#include <memory>
#include <stop_token>

namespace vellumtide {

// A transfer running on a thread of its own. Events reach the sink in order until the run ends or
// is cancelled; cancel() and the destruction of the last handle ask the body to stop (neither waits),
// and from the moment cancel() returns true no event reaches the sink, the Failed of the cancellation
// included. The sink may call cancel() itself.
//
// The body calls `commit` at the last moment a cancellation could still leave everything as it was
// (before its copy takes its final name): it returns false when the run was cancelled or its last
// handle dropped, and the body then stops; once it returned true, cancel() returns false and changes
// nothing, and the run's outcome reaches the sink.
class ArchiveTask final : public ArchiveService::ArchiveRun {
public:
    using Commit = std::function<bool()>;
    using Body
        = std::function<void(const ArchiveEventSink& emit, std::stop_token stop, const Commit& commit)>;

    static std::shared_ptr<ArchiveTask> start(ArchiveEventSink sink, Body body);

    ~ArchiveTask() override;
    bool cancel() override;

    // Blocks until the body has returned: after that, nothing of the run touches the disk any more.
    void wait() const;

    struct State;
    explicit ArchiveTask(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

} // namespace vellumtide
