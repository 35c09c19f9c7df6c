/*
 * Answers questions about the scanned projects from the session's own lookups: their git state,
 * their place in the sidebar's tree and their duplicate clones. Git queries read
 * m_gitDetailsByProject, and a project without an entry there counts as neither unsynced nor
 * stale. The tree is built by grouping projects under their parents, sorting each group of
 * siblings, nesting them recursively and, if the filter is on, pruning. Clone detection starts
 * from remotes and then compares the git folders behind the repository roots.
 */
#include "cleanup/ScanSession.h"

#include "git/SharedGitFolder.h"

#include <algorithm>
#include <limits>

namespace mossgate {

using namespace vellumtide;

namespace {
// 180 days, or 15,552,000 seconds. The 64-bit type matters in isStale, where the same span in
// milliseconds (15,552,000,000) no longer fits in 32 bits.
constexpr qint64 kStaleAfterSeconds = 180 * 24 * 60 * 60;

QString removingPrefix(const QString& text, QLatin1StringView prefix)
{
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}
} // namespace

std::optional<GitStatus> ScanSession::gitStatus(const QUuid& projectID) const
{
    const auto details = m_gitDetailsByProject.constFind(projectID);
    if (details == m_gitDetailsByProject.cend()) return std::nullopt;
    return details->status;
}

std::optional<GitDetails> ScanSession::gitDetails(const QUuid& projectID) const
{
    const auto details = m_gitDetailsByProject.constFind(projectID);
    if (details == m_gitDetailsByProject.cend()) return std::nullopt;
    return *details;
}

bool ScanSession::hasUnsyncedWork(const QUuid& projectID) const
{
    const std::optional<GitStatus> status = gitStatus(projectID);
    return status && status->hasUnsyncedWork();
}

int ScanSession::unsyncedRepositories() const
{
    // The projects of one repository (a monorepo's packages, `android/` and `android/app`) share its state.
    QSet<QString> repositories;
    // Projects without a repository URL can't be merged by it, so each counts on its own: three
    // unsynced projects sharing one URL plus two without a URL give 1 + 2 = 3.
    int outsideGit = 0;
    for (const Project& project : m_projects) {
        if (!hasUnsyncedWork(project.id)) continue;
        if (project.gitRepoURL)
            repositories.insert(*project.gitRepoURL);
        else
            ++outsideGit;
    }
    return int(repositories.size()) + outsideGit;
}

// An unknown last commit gives false, so missing git data never marks a project stale. The
// comparison is strict: exactly 180 days is not yet stale.
bool ScanSession::isStale(const QUuid& projectID, const QDateTime& now) const
{
    const std::optional<GitDetails> details = gitDetails(projectID);
    if (!details || !details->lastCommitDate) return false;
    return details->lastCommitDate->msecsTo(now) > kStaleAfterSeconds * 1000;
}

// ---- The sidebar's tree ------------------------------------------------------------------------

// Siblings go in ascending order of this key: largest reclaimable size first, or oldest activity first,
// where a project without a known commit counts as the distant past.
qint64 ScanSession::sortKey(const Project& project) const
{
    // Negated so that ascending order puts the largest first: 500 bytes becomes -500 and sorts
    // ahead of -20.
    if (m_sortMode == ProjectSortMode::size) return -reclaimableBytes(project.id);
    const auto details = m_gitDetailsByProject.constFind(project.id);
    if (details == m_gitDetailsByProject.cend() || !details->lastCommitDate)
        return std::numeric_limits<qint64>::min();
    return details->lastCommitDate->toMSecsSinceEpoch();
}

QList<Project> ScanSession::sorted(const QList<Project>& siblings) const
{
    // Each key is computed once, before sorting, and paired with a pointer into siblings, which
    // stays valid because that list isn't changed here. Projects are copied only into the result.
    std::vector<std::pair<qint64, const Project*>> keyed;
    keyed.reserve(size_t(siblings.size()));
    for (const Project& project : siblings)
        keyed.emplace_back(sortKey(project), &project);
    // A stable sort keeps projects with equal keys, such as those without a known commit, in their
    // incoming order.
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Project> result;
    result.reserve(siblings.size());
    for (const auto& [key, project] : keyed)
        result.append(*project);
    return result;
}

ProjectNode ScanSession::buildNode(
    const Project& project, const QHash<QUuid, QList<Project>>& childrenByParent) const
{
    ProjectNode node { project, std::nullopt };
    const QList<Project> children = sorted(childrenByParent.value(project.id));
    // A leaf keeps children as nullopt rather than an empty list; pruneToUnsynced follows the same
    // rule.
    if (children.isEmpty()) return node;
    node.children.emplace();
    for (const Project& child : children)
        node.children->append(buildNode(child, childrenByParent));
    return node;
}

// Works from the leaves up: children are pruned first, so a synced parent survives when an
// unsynced project lies anywhere below it. Survivors keep their sorted order.
std::optional<ProjectNode> ScanSession::pruneToUnsynced(const ProjectNode& node) const
{
    QList<ProjectNode> kept;
    if (node.children)
        for (const ProjectNode& child : *node.children)
            if (std::optional<ProjectNode> survivor = pruneToUnsynced(child)) kept.append(*survivor);
    if (!hasUnsyncedWork(node.id()) && kept.isEmpty()) return std::nullopt;
    return ProjectNode { node.project, kept.isEmpty() ? std::nullopt : std::optional(kept) };
}

QList<ProjectNode> ScanSession::projectTree() const
{
    QHash<QUuid, QList<Project>> childrenByParent;
    QList<Project> topLevel;
    for (const Project& project : m_projects) {
        if (project.parentProjectID)
            childrenByParent[*project.parentProjectID].append(project);
        else
            topLevel.append(project);
    }
    QList<ProjectNode> tree;
    for (const Project& project : sorted(topLevel)) {
        // The full subtree is built before pruning, since whether a node stays depends on its
        // descendants.
        const ProjectNode node = buildNode(project, childrenByParent);
        if (!m_showOnlyUnsynced)
            tree.append(node);
        else if (std::optional<ProjectNode> survivor = pruneToUnsynced(node))
            tree.append(*survivor);
    }
    return tree;
}

// ---- Clones ------------------------------------------------------------------------------------

QStringList ScanSession::duplicateClones(const QUuid& of) const
{
    const auto remote = m_remoteOf.constFind(of);
    if (remote == m_remoteOf.cend()) return {};
    const QList<QUuid> roots = m_rootsByRemote.value(*remote);
    // A folder inside a repository is part of that clone, not another one.
    if (roots.size() < 2 || !roots.contains(of)) return {};
    // Looks up a root's git folder once and caches it in m_sharedGitFolderOf, so later calls reuse
    // the answer. It returns a copy because a later insert into the hash can invalidate iterators
    // and references to its entries.
    const auto repositoryOf = [this](const QUuid& root) {
        auto known = m_sharedGitFolderOf.constFind(root);
        if (known == m_sharedGitFolderOf.cend())
            known = m_sharedGitFolderOf.insert(root, SharedGitFolder::of(m_projectByID.value(root).url));
        return *known;
    };
    // A linked worktree is its repository's other working folder, never a clone, and not listed as one.
    const SharedGitFolder::Found own = repositoryOf(of);
    if (own.linkedWorktree) return {};
    QStringList clones;
    for (const QUuid& root : roots) {
        if (root == of) continue;
        const SharedGitFolder::Found other = repositoryOf(root);
        // An equal folder means both roots belong to one repository, so the other isn't a clone.
        // If this root's folder is empty there is nothing to compare, and the shared remote alone
        // decides.
        if (!other.linkedWorktree && (own.folder.isEmpty() || other.folder != own.folder))
            clones.append(m_projectByID.value(root).url);
    }
    return clones;
}

QString ScanSession::normalizedRemote(const QString& remote)
{
    QString text = remote.toLower().trimmed();
    for (const QLatin1StringView prefix : { QLatin1StringView("https://"), QLatin1StringView("http://"),
             QLatin1StringView("ssh://"), QLatin1StringView("git://") })
        text = removingPrefix(text, prefix);
    const qsizetype at = text.indexOf(u'@');
    if (at >= 0) text = text.mid(at + 1).replace(u':', u'/');
    if (text.endsWith(QLatin1StringView(".git"))) text.chop(4);
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace mossgate
