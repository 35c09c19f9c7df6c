#pragma once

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

// The first agent (a process whose command is exactly "claude" or "codex") whose working folder is one of
// `folders` or lies inside it, told by identity (FileUsers): the folder the agent works in, or one above
// it, is the folder asked about, by whatever name (a moved folder takes its agents along). A folder that
// is not there has no agent. Where a process of this user's can't be read, or the check takes longer than
// `timeoutSeconds`, the probe answers unchecked().
RunningAgentProbe probe(double timeoutSeconds = 20.0);

} // namespace RunningAgents

} // namespace vellumtide
