/*
 * Finds an activity's latest date by running the sessions' and then the workspaces' dates through
 * one running maximum.
 */
#include "agents/AgentActivity.h"

namespace mossgate {

namespace {
void keepLatest(std::optional<QDateTime>& latest, const std::optional<QDateTime>& candidate)
{
    // The first known date is taken without a comparison, and missing ones never replace it.
    if (candidate && (!latest || *candidate > *latest)) latest = candidate;
}
} // namespace

std::optional<QDateTime> AgentActivity::lastActivity() const
{
    std::optional<QDateTime> latest;
    for (const vellumtide::AgentSession& session : sessions)
        keepLatest(latest, session.updatedAt);
    for (const vellumtide::AgentWorkspace& workspace : workspaces)
        keepLatest(latest, workspace.lastUsedAt);
    return latest;
}

} // namespace mossgate
