#pragma once

#include "agents/AgentKind.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vellumtide {

// One session of a session-based agent. Sessions are equal only when every field is; two records with
// the same id but another title are different sessions.
struct AgentSession {
    AgentKind agent = AgentKind::claudeCode;
    QString id; // Claude Code: the session file's name without its extension; Codex: the thread id
    std::optional<QString> desktopID; // the Claude desktop application's own id, when it knows the session
    std::optional<QString> title;
    QString cwd; // as recorded, not normalised
    std::optional<QDateTime> updatedAt;

    bool operator==(const AgentSession&) const = default;
};

size_t qHash(const AgentSession& session, size_t seed = 0);

} // namespace vellumtide
