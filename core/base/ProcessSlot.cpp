/*
 * Setting, clearing and signalling take one mutex, so clear() waits out a kill in progress.
 */
#include "base/ProcessSlot.h"

#include <csignal>

namespace vellumtide {

void ProcessSlot::set(pid_t processGroup)
{
    const std::lock_guard lock(m_mutex);
    m_processGroup = processGroup;
}

void ProcessSlot::clear()
{
    const std::lock_guard lock(m_mutex);
    m_processGroup.reset();
}

void ProcessSlot::signal(int signalNumber)
{
    const std::lock_guard lock(m_mutex);
    // kill takes a negative id as a group: 4242 held gives kill(-4242).
    if (m_processGroup) ::kill(-*m_processGroup, signalNumber);
}

} // namespace vellumtide
