#pragma once

#include "organize/OrphanedHistory.h"
#include "scan/HomeMap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// Finds Claude Code and Codex history whose working folder under the home folder is gone, and suggests
// where the project went. Only tests files for existence.
namespace OrphanFinder {

// One orphan per missing folder of the map's home (not hidden, not inside a project the map knows, not an
// archived project's former place), newest first by its newest session; equal dates by path.
QList<OrphanedHistory> find(const QList<AgentSession>& sessions, const QStringList& candidates,
    const HomeMap& map, const QStringList& archivedPaths);

// The single candidate whose name equals the missing folder's (case ignored); failing that, with a name of
// five characters or more, the single one within edit distance 2. Nothing when none or several are.
std::optional<QString> suggestion(const QString& missingPath, const QStringList& candidates);

// Levenshtein distance in user-perceived characters; limit + 1 when the lengths alone differ by more.
int editDistance(const QString& a, const QString& b, int limit);

} // namespace OrphanFinder

} // namespace vellumtide
