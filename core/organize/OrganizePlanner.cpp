/*
 * Decides which group folder a candidate goes to, whether it can move now and whether it starts
 * selected. plan gives each candidate a group and passes the entries to refreshStatuses, which
 * walks them in order and remembers the destinations that ready entries have claimed. An earlier
 * entry therefore wins a destination that two share. Groups come from the folder's name, its
 * parent's name, the leading agent or the git remote, depending on the layout.
 */
#include "organize/OrganizePlanner.h"

#include "base/PathContainment.h"
#include "organize/OrganizePaths.h"
#include "organize/ProjectMover.h"
#include "scan/ShellReferences.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace vellumtide::OrganizePlanner {

namespace {

using OrganizePaths::lastComponent;

QString parentName(const QString& path)
{
    // "/a/b" gives "a", while "/b" gives empty text, which matches no agent word in
    // agentGroupFromParent.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QString() : lastComponent(path.left(slash));
}

QString leadingAgentGroup(const std::optional<AgentKind>& agent)
{
    if (!agent) return QStringLiteral("other");
    switch (*agent) {
    case AgentKind::claudeCode:
        return QStringLiteral("claude");
    case AgentKind::codex:
        return QStringLiteral("codex");
    case AgentKind::cursor:
        return QStringLiteral("cursor");
    case AgentKind::vscode:
        return QStringLiteral("vscode");
    case AgentKind::antigravity:
        return QStringLiteral("antigravity");
    }
    // Reached only by a value that none of the cases names.
    return QStringLiteral("other");
}

// The first check that matches wins, so their order sets the reason reported: a busy folder whose
// destination is also taken is reported as busy.
OrganizeStatus status(const OrganizeEntry& entry,
    const std::optional<ProcessLister::WorkingProcesses>& processes, const ShellReferences& shell,
    const QSet<QString>& claimed)
{
    const QString& path = entry.candidate.path;
    const QString destination = entry.destination();
    if (!QFileInfo::exists(path)) return { OrganizeStatus::Missing {} };
    // Tested against the whole projects folder, not the group, so a folder already in there counts
    // as organised even when the layout would give it another group.
    if (PathContainment::isOrLiesIn(path, entry.destinationRoot))
        return { OrganizeStatus::AlreadyOrganized {} };
    if (const auto profile = shell.profile(path)) return { OrganizeStatus::UsedByShell { *profile } };
    if (processes)
        if (const auto who = ProcessLister::busyText(path, *processes))
            return { OrganizeStatus::Busy { *who } };
    if (QFileInfo::exists(destination)) return { OrganizeStatus::DestinationTaken {} };
    // Claimed destinations belong to moves that are still only planned, so the check of the disk
    // above can't find them.
    if (claimed.contains(destination)) return { OrganizeStatus::DuplicateDestination {} };
    if (!ProjectMover::sameVolume(path, destination)) return { OrganizeStatus::OtherDisk {} };
    return { OrganizeStatus::Ready {} };
}

} // namespace

QList<OrganizeEntry> plan(const QList<OrganizeCandidate>& candidates, OrganizeLayout layout,
    const QString& destinationRoot, const std::optional<ProcessLister::WorkingProcesses>& processes,
    const ShellReferences& shell)
{
    QList<OrganizeEntry> entries;
    // Ready is a placeholder here: refreshStatuses replaces the status of every entry.
    for (const OrganizeCandidate& candidate : candidates)
        entries.append(
            { candidate, group(candidate, layout), destinationRoot, { OrganizeStatus::Ready {} } });
    return refreshStatuses(entries, processes, shell);
}

QList<OrganizeEntry> refreshStatuses(QList<OrganizeEntry> entries,
    const std::optional<ProcessLister::WorkingProcesses>& processes, const ShellReferences& shell)
{
    // Starts empty on each call, so claims from an earlier refresh don't linger.
    QSet<QString> claimed;
    for (OrganizeEntry& entry : entries) {
        entry.status = status(entry, processes, shell, claimed);
        // A blocked entry claims nothing. When two entries share a destination and the first is
        // busy, the second can still be ready.
        if (entry.status.isReady()) claimed.insert(entry.destination());
    }
    return entries;
}

std::optional<QString> group(const OrganizeCandidate& candidate, OrganizeLayout layout)
{
    switch (layout) {
    case OrganizeLayout::byAgent:
        // The folder's own name outranks its parent's, and both outrank the leading agent:
        // "app-byclaude" inside "codex" goes to "claude".
        if (const auto fromName = agentGroup(candidate.name())) return fromName;
        if (const auto fromParent = agentGroupFromParent(parentName(candidate.path))) return fromParent;
        return leadingAgentGroup(candidate.leadingAgent);
    case OrganizeLayout::byOwner:
        if (candidate.gitRemote)
            if (const auto owner = ownerGroup(*candidate.gitRemote)) return owner;
        return QStringLiteral("local");
    case OrganizeLayout::flat:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> agentGroup(const QString& fromName)
{
    const QString name = fromName.toLower();
    if (name.contains(QLatin1String("byclaude"))) return QStringLiteral("claude");
    if (name.contains(QLatin1String("bycodex"))) return QStringLiteral("codex");
    return std::nullopt;
}

std::optional<QString> agentGroupFromParent(const QString& parentName)
{
    const QString name = parentName.toLower();
    // The order of this list decides, not the position in the name: "codex-and-claude" gives
    // "claude".
    for (const char* word : { "claude", "codex", "cursor", "antigravity" })
        if (name.contains(QLatin1String(word))) return QString::fromLatin1(word);
    return std::nullopt;
}

std::optional<QString> ownerGroup(const QString& remote)
{
    if (remote.startsWith(u'/') || remote.startsWith(QLatin1String("file://"))) return std::nullopt;
    const qsizetype scheme = remote.indexOf(QLatin1String("://"));
    // With neither a scheme nor an '@' the remote is taken for a local path, such as "../repo".
    if (scheme < 0 && !remote.contains(u'@')) return std::nullopt;
    QString rest = scheme >= 0 ? remote.mid(scheme + 3) : remote;
    const qsizetype at = rest.indexOf(u'@');
    if (at >= 0) rest = rest.mid(at + 1);
    // Turning ':' into '/' lets the scp form split like a web address: "git@host:owner/repo.git"
    // has become "host:owner/repo.git" by now and splits into "host", "owner" and "repo.git".
    const QStringList pieces = rest.replace(u':', u'/').split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() <= 2) return std::nullopt;
    // The owner becomes a folder name: one that would climb out of the projects folder is no owner.
    if (pieces[1] == QLatin1String(".") || pieces[1] == QLatin1String("..")) return std::nullopt;
    return pieces[1];
}

// The first rule that applies decides, so moving a check changes which folders start selected.
bool isPreselected(const OrganizeCandidate& candidate, bool scanned)
{
    // The ending "(/|$)" matches the dated folder itself as well as folders inside it.
    static const QRegularExpression dated(QStringLiteral("/Documents/Codex/\\d{4}-\\d{2}-\\d{2}(/|$)"));
    // The user decides on a folder the home's configuration links into: the move would break the links.
    if (!candidate.linkedFrom.isEmpty()) return false;
    // A machine that runs from the folder would lose it.
    if (std::any_of(candidate.outsideRecords.cbegin(), candidate.outsideRecords.cend(),
            [](const OutsideRecord& record) { return record.inUse; }))
        return false;
    // Stands after the link and machine checks, so a hand-added folder that fails either still
    // starts unselected.
    if (candidate.isManual) return true;
    // Where the user keeps projects already, or a tool keeps its repositories side by side: gathering them
    // elsewhere is the user's call, not ours.
    if (candidate.projectsFolder || !candidate.workspaceTool.isEmpty()) return false;
    if (scanned) return true;
    // Stands before the name check, so a dated folder stays unselected even when its name holds
    // "byclaude".
    if (dated.match(candidate.path).hasMatch()) return false;
    if (agentGroup(candidate.name()) || agentGroupFromParent(parentName(candidate.path))) return true;
    return candidate.hasAgentSessions;
}

} // namespace vellumtide::OrganizePlanner
