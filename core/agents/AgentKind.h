#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// The coding agents whose history the application reads, in their display order. The two session-based
// agents keep sessions; the three editors only contribute the folders they opened.
enum class AgentKind {
    claudeCode,
    codex,
    cursor,
    vscode,
    antigravity,
};

// The raw value that stored records use ("claudeCode", "vscode", …).
QString toString(AgentKind kind);
// Exactly the five raw values, case-sensitive; any other text gives nothing.
std::optional<AgentKind> agentKindFromString(const QString& raw);

QString displayName(AgentKind kind);
bool hasSessions(AgentKind kind);
const QList<AgentKind>& allAgentKinds();

} // namespace vellumtide
