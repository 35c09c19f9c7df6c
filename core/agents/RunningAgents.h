#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vellumtide {

// The name of a coding agent ("claude", "codex") whose process works in one of `folders` or inside it,
// or nothing. An agent that writes its records while they are relinked would undo the relink or lose
// what it wrote, so the relinker asks first.
using RunningAgentProbe = std::function<std::optional<QString>(const QStringList& folders)>;

namespace RunningAgents {

// What a probe answers where it can't tell whether an agent works there: the relink waits, as it does
// for a running agent.
QString unchecked();

// Lists every process's working folder with lsof (through ToolPaths). When lsof is missing, can't start,
// exits with a status other than 0 or 1 (1: some other user's process could not be read, which never
// hides the user's own agents) or takes longer than `timeoutSeconds`, the probe answers unchecked().
RunningAgentProbe probe(double timeoutSeconds = 20.0);

// The first agent in lsof's field output ("p<pid>", "c<command>", "n<folder>" lines) whose command is
// exactly "claude" or "codex" and whose working folder is one of `folders` or inside it.
std::optional<QString> agentIn(const QByteArray& lsofFields, const QStringList& folders);

} // namespace RunningAgents

} // namespace vellumtide
