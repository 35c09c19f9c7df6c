#include "cleanup/ScanSession.h"

#include <algorithm>

namespace mossgate {

using namespace vellumtide;

// The sums, counts and lookups every view reads on each refresh are kept here, next to the fields they are
// derived from, and changed with them; a million-file scan would otherwise recount them on every repaint.

void ScanSession::forgetFacts()
{
    m_projectByID.clear();
    m_discoveryOrder.clear();
    m_discoveries = 0;
    m_itemByID.clear();
    m_remoteOf.clear();
    m_rootsByRemote.clear();
    m_sharedGitFolderOf.clear();
    m_tally.clear();
}

void ScanSession::discover(const Project& project)
{
    m_projectByID.insert(project.id, project);
    m_discoveryOrder.insert(project.id, m_discoveries++);
    m_projects.append(project);
    changed(Field::projects);
}

// The items replace the project's earlier ones; ticks of ids that come back apply again.
void ScanSession::classify(const QUuid& projectID, const QList<CleanableItem>& items)
{
    for (const CleanableItem& earlier : m_itemsByProject.value(projectID)) {
        m_itemByID.remove(earlier.id);
        m_tally.untick(earlier.id);
    }
    m_itemsByProject.insert(projectID, items);
    changed(Field::itemsByProject);
    for (const CleanableItem& item : items) {
        m_itemByID.insert(item.id, item);
        if (m_selectedItemIDs.contains(item.id)) m_tally.tick(item);
    }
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
