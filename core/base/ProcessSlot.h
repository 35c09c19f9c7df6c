#pragma once

#include <sys/types.h>

#include <mutex>
#include <optional>

namespace vellumtide {

// The process group of one launched child, shared between its run and whoever may cancel it.
// Empty until the child is launched, and emptied again before the child is reaped: a process id is only
// a number, and once reaped it may name an unrelated process, so signals are sent while the lock is held
// and the run clears the slot under the same lock before it reaps.
class ProcessSlot {
public:
    // Holds `processGroup` from now on, replacing any earlier one.
    void set(pid_t processGroup);
    // Forgets the group; later signals do nothing.
    void clear();
    // Sends `signalNumber` to every process of the group held; does nothing when the slot is empty.
    void signal(int signalNumber);

private:
    std::mutex m_mutex;
    std::optional<pid_t> m_processGroup;
};

} // namespace vellumtide
