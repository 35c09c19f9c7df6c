/*
 * Hashes a workspace over every field its equality compares; has_value() tells an absent date from
 * a null one.
 */
#include "agents/AgentWorkspace.h"

#include <QHashFunctions>

namespace vellumtide {

size_t qHash(const AgentWorkspace& workspace, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(workspace.agent), workspace.folder,
        workspace.lastUsedAt.value_or(QDateTime()), workspace.lastUsedAt.has_value(), workspace.appName,
        workspace.appBundleID);
}

} // namespace vellumtide
