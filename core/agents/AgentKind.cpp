/*
 * Translates agent kinds to and from text through two tables, one for stored records and one for
 * display. Both directions of the stored form read the same table, and the list of kinds takes its
 * order from it. A new kind therefore needs a row in both tables and a larger size in each.
 */
#include "agents/AgentKind.h"

#include "base/EnumNames.h"

namespace vellumtide {

namespace {
constexpr EnumNames<AgentKind, 5> kRawValues { {
    { AgentKind::claudeCode, "claudeCode" },
    { AgentKind::codex, "codex" },
    { AgentKind::cursor, "cursor" },
    { AgentKind::vscode, "vscode" },
    { AgentKind::antigravity, "antigravity" },
} };

constexpr EnumNames<AgentKind, 5> kDisplayNames { {
    { AgentKind::claudeCode, "Claude Code" },
    { AgentKind::codex, "Codex" },
    { AgentKind::cursor, "Cursor" },
    { AgentKind::vscode, "VS Code" },
    { AgentKind::antigravity, "Antigravity" },
} };
} // namespace

QString toString(AgentKind kind)
{
    return enumToString(kRawValues, kind);
}

std::optional<AgentKind> agentKindFromString(const QString& raw)
{
    return enumFromString(kRawValues, raw);
}

QString displayName(AgentKind kind)
{
    return enumToString(kDisplayNames, kind);
}

bool hasSessions(AgentKind kind)
{
    // A kind not named here counts as having no sessions.
    return kind == AgentKind::claudeCode || kind == AgentKind::codex;
}

const QList<AgentKind>& allAgentKinds()
{
    // Built on the first call and kept, so the returned reference stays valid between calls.
    static const QList<AgentKind> all = [] {
        QList<AgentKind> list;
        for (const auto& entry : kRawValues)
            list.append(entry.first);
        return list;
    }();
    return all;
}

} // namespace vellumtide
