#pragma once

#include "agents/AgentSession.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// Agent history whose working folder no longer exists, with the folder it most likely went to.
struct OrphanedHistory {
    QString missingPath; // normalised
    QList<AgentSession> sessions; // newest first
    std::optional<QString> suggestion; // an existing folder, normalised

    qsizetype sessionCount(AgentKind agent) const;
    bool operator==(const OrphanedHistory&) const = default;
};

} // namespace vellumtide
