#pragma once

#include "agents/AgentKind.h"

#include <QString>

namespace vellumtide {

// Where one editor keeps its per-workspace state: one subfolder per opened workspace.
struct EditorStorage {
    AgentKind agent = AgentKind::cursor;
    QString appName;
    QString appBundleID;
    QString url; // the workspace-storage folder

    bool operator==(const EditorStorage&) const = default;
};

} // namespace vellumtide
