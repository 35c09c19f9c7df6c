#pragma once

#include <QString>

namespace vellumtide {

// Rewrites the coding agents' records of a project folder when that folder moves.
struct AgentRelinker {
    // The name under which Claude Code keeps the history of `path` in its projects folder: every
    // user-perceived character that is an ASCII letter or digit is kept, every other one (a '/', a space,
    // "\r\n", an accented letter however it is composed) becomes one '-'. The one rule shared by the
    // Claude Code reader, the folder ledger and the move of history folders. No length limit.
    static QString claudeProjectKey(const QString& path);
};

} // namespace vellumtide
