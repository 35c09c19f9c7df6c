#include "cleanup/ScanSession.h"

#include "cleanup/ScanSessionPaths.h"

#include <algorithm>

namespace mossgate {

using namespace vellumtide;
using sessionpaths::pathOf;

namespace {
// Calls `visit` with each id at `path` and at a path below it.
template <typename Visit>
void forEachAtOrBelow(const QMultiMap<QString, QUuid>& byPath, const QString& path, Visit visit)
{
    for (auto at = byPath.constFind(path); at != byPath.cend() && at.key() == path; ++at)
        visit(*at);
    const QString folder = path + u'/';
    // From the folder's first path below it: "build-tools" sorts between "build" and "build/…".
    for (auto below = byPath.lowerBound(folder); below != byPath.cend() && below.key().startsWith(folder);
         ++below)
        visit(*below);
}
} // namespace

// The sums, counts and lookups every view reads on each refresh are kept here, next to the fields they are
// derived from, and changed with them; a million-file scan would otherwise recount them on every repaint.

void ScanSession::forgetFacts()
{
    m_projectByID.clear();
    m_projectAtPath.clear();
    m_discoveryOrder.clear();
    m_discoveries = 0;
    m_itemByID.clear();
    m_itemAtPath.clear();
    m_remoteOf.clear();
    m_rootsByRemote.clear();
    m_sharedGitFolderOf.clear();
    m_tally.clear();
    m_refusalByItem.clear();
}

void ScanSession::discover(const Project& project)
{
    m_projectByID.insert(project.id, project);
    m_projectAtPath.insert(pathOf(project.url), project.id);
    m_discoveryOrder.insert(project.id, m_discoveries++);
    m_projects.append(project);
    changed(Field::projects);
}

// Items of different projects of one repository meet where one project lies in another's folder (a component
// a build tool put in `managed_components` is a project of its own): what lies in an item goes to the Trash
// with it, so it is listed once, as that item. The projects stay listed, with their git state. A repository
// of its own in an item keeps its items, as its own git facts place them, so that they can go without the
// rest; a project offered whole covers nothing here: the projects in it stay listed with their items. The
// items replace the project's earlier ones; ticks of ids that come back apply again.
void ScanSession::classify(const QUuid& projectID, const QList<CleanableItem>& items)
{
    for (const CleanableItem& earlier : m_itemsByProject.value(projectID)) {
        m_itemByID.remove(earlier.id);
        m_tally.untick(earlier.id);
        m_itemAtPath.remove(pathOf(earlier.url), earlier.id);
    }
    QList<CleanableItem> listed;
    for (const CleanableItem& item : items)
        if (!isCovered(pathOf(item.url), projectID)) listed.append(item);
    m_itemsByProject.insert(projectID, listed);
    changed(Field::itemsByProject);
    for (const CleanableItem& item : listed) {
        m_itemByID.insert(item.id, item);
        m_itemAtPath.insert(pathOf(item.url), item.id);
        if (m_selectedItemIDs.contains(item.id)) m_tally.tick(item);
    }
    for (const CleanableItem& item : listed)
        if (covers(item)) dropCoveredBy(item);
    keepDoorAnswers(listed);
}

bool ScanSession::isCovered(const QString& path, const QUuid& projectID) const
{
    for (QString folder = path; !folder.isEmpty();
         folder.truncate(std::max<qsizetype>(0, folder.lastIndexOf(u'/'))))
        for (auto at = m_itemAtPath.constFind(folder); at != m_itemAtPath.cend() && at.key() == folder;
             ++at) {
            const CleanableItem item = m_itemByID.value(*at);
            if (item.projectID != projectID && covers(item) && sameRepository(item.projectID, projectID))
                return true;
        }
    return false;
}

bool ScanSession::covers(const CleanableItem& item) const
{
    return item.kind != ArtifactKind::wholeProject
        && pathOf(item.url) != pathOf(m_projectByID.value(item.projectID).url);
}

bool ScanSession::sameRepository(const QUuid& project, const QUuid& other) const
{
    return m_projectByID.value(project).gitRepoURL == m_projectByID.value(other).gitRepoURL;
}

void ScanSession::dropCoveredBy(const CleanableItem& item)
{
    QList<CleanableItem> covered;
    forEachAtOrBelow(m_itemAtPath, pathOf(item.url), [&](const QUuid& id) {
        const CleanableItem other = m_itemByID.value(id);
        if (other.projectID != item.projectID && sameRepository(other.projectID, item.projectID))
            covered.append(other);
    });
    if (covered.isEmpty()) return;
    for (const CleanableItem& other : covered) {
        m_itemsByProject[other.projectID].removeIf(
            [&other](const CleanableItem& listed) { return listed.id == other.id; });
        forgetItem(other);
    }
    changed(Field::itemsByProject);
    changed(Field::selectedItemIDs);
}

void ScanSession::measure(const QUuid& itemID, const Measurement& measured)
{
    m_sizeByItem.insert(itemID, measured.bytes);
    if (measured.linked.isEmpty())
        m_linkedByItem.remove(itemID);
    else
        m_linkedByItem.insert(itemID, measured.linked);
    changed(Field::sizeByItem);
}

Measurement ScanSession::measurementOf(const QUuid& itemID) const
{
    return { m_sizeByItem.value(itemID), m_linkedByItem.value(itemID) };
}

// The tally changes before the change is announced: a page that reads the figures while it is announced
// would otherwise work them out from the tally before the tick, and they would be kept until the next change.
void ScanSession::tick(const CleanableItem& item)
{
    m_selectedItemIDs.insert(item.id);
    // An item the session no longer holds stays ticked but counts nowhere.
    if (const auto known = m_itemByID.constFind(item.id); known != m_itemByID.cend()) m_tally.tick(*known);
    changed(Field::selectedItemIDs);
}

void ScanSession::untick(const QUuid& itemID)
{
    m_selectedItemIDs.remove(itemID);
    m_tally.untick(itemID);
    changed(Field::selectedItemIDs);
}

void ScanSession::forgetItem(const CleanableItem& item)
{
    m_itemAtPath.remove(pathOf(item.url), item.id);
    m_refusalByItem.remove(item.id);
    untick(item.id);
    m_sizeByItem.remove(item.id);
    m_linkedByItem.remove(item.id);
    changed(Field::sizeByItem);
    m_itemByID.remove(item.id);
}

// Only a repository's own top folder is offered as a clone of its remote.
void ScanSession::indexRemote(const QUuid& projectID)
{
    unindexRemote(projectID);
    const auto details = m_gitDetailsByProject.constFind(projectID);
    if (details == m_gitDetailsByProject.cend() || !details->remoteURL) return;
    const QString remote = normalizedRemote(*details->remoteURL);
    m_remoteOf.insert(projectID, remote);
    const auto project = m_projectByID.constFind(projectID);
    if (project == m_projectByID.cend() || !project->isRepositoryRoot()) return;
    QList<QUuid>& roots = m_rootsByRemote[remote];
    const qint64 order = m_discoveryOrder.value(projectID);
    const auto later = std::find_if(roots.begin(), roots.end(),
        [this, order](const QUuid& root) { return m_discoveryOrder.value(root) > order; });
    roots.insert(later, projectID);
}

void ScanSession::unindexRemote(const QUuid& projectID)
{
    m_sharedGitFolderOf.remove(projectID);
    const QString remote = m_remoteOf.take(projectID);
    const auto roots = m_rootsByRemote.find(remote);
    if (roots == m_rootsByRemote.end()) return;
    roots->removeOne(projectID);
    if (roots->isEmpty()) m_rootsByRemote.erase(roots);
}

} // namespace mossgate
