#pragma once

#include "agents/AgentKind.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vellumtide {

// One folder opened in an editor. It has no identity of its own: the same folder opened in two editors
// is two workspaces.
struct AgentWorkspace {
    AgentKind agent = AgentKind::cursor;
    QString folder; // as recorded, not normalised
    std::optional<QDateTime> lastUsedAt;
    QString appName;
    QString appBundleID; // the launcher opens the workspace in this application

    bool operator==(const AgentWorkspace&) const = default;
};

size_t qHash(const AgentWorkspace& workspace, size_t seed = 0);

} // namespace vellumtide
