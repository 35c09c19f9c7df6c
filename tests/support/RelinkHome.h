#pragma once

#include "agents/AgentLocations.h"
#include "agents/RunningAgents.h"
#include "support/TempHome.h"

#include <QByteArray>
#include <QString>

namespace vellumtide::test {

// A probe that never finds an agent at work, for relinks whose subject is not the probe.
RunningAgentProbe noAgentRunning();

// Writes `text` to a file below the home as it is, creating its folders; returns the path.
QString writeText(const TempHome& home, const QString& relative, const QString& text);
QByteArray readBytes(const QString& path);

// The Claude desktop sessions folder and the Codex state database of a home, relative to it.
inline const char* const desktopSessionsFolder = "Library/Application Support/Claude/claude-code-sessions";
inline const char* const codexDatabase = ".codex/state_5.sqlite";

// Creates the Codex database with the threads table (both optional columns) and, when asked, the
// project_roots table.
void createCodexDatabase(const QString& path, bool withProjectRoots = true);

} // namespace vellumtide::test
