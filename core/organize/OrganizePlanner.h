#pragma once

#include "organize/OrganizeCandidate.h"
#include "organize/OrganizeEntry.h"
#include "organize/OrganizeLayout.h"
#include "organize/ProcessLister.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

struct ShellReferences;

// Turns candidates into planned moves: a group folder in the projects folder for each, and whether it can
// move now. Paths are compared as text.
namespace OrganizePlanner {

// One entry per candidate, in order, with its group under `layout` and a fresh status. Without a process
// list (the processes could not be read) no folder counts as busy here; the run checks again and moves
// nothing.
QList<OrganizeEntry> plan(const QList<OrganizeCandidate>& candidates, OrganizeLayout layout,
    const QString& destinationRoot, const std::optional<ProcessLister::WorkingProcesses>& processes,
    const ShellReferences& shell);

// The same entries with every status recomputed: missing, already organised, used by the shell, busy,
// destination taken, duplicate destination, other disk, else ready (and the destination is claimed).
QList<OrganizeEntry> refreshStatuses(QList<OrganizeEntry> entries,
    const std::optional<ProcessLister::WorkingProcesses>& processes, const ShellReferences& shell);

std::optional<QString> group(const OrganizeCandidate& candidate, OrganizeLayout layout);

// "claude" for a name holding "byclaude", "codex" for "bycodex" (lower-cased).
std::optional<QString> agentGroup(const QString& fromName);
// The first of "claude", "codex", "cursor", "antigravity" in the lower-cased parent folder's name.
std::optional<QString> agentGroupFromParent(const QString& parentName);
// The owner piece of a git remote (scp form, web or ssh address); nothing for a local path or a remote
// without one. A piece that is not a usable folder name ("." or "..") is no owner either.
std::optional<QString> ownerGroup(const QString& remote);

// Whether the candidate starts selected: one that links of the home's configuration lead into no; one a
// running machine's record names no; a hand-added one yes; one already in a projects folder (chosen, or a
// folder of several projects) or a tool's workspace no; a `scanned` one yes; one in a dated
// "Documents/Codex/yyyy-mm-dd" folder no; one whose name or parent names an agent yes; else whether agents
// worked in it.
bool isPreselected(const OrganizeCandidate& candidate, bool scanned = false);

} // namespace OrganizePlanner

} // namespace vellumtide
