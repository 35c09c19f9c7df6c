/*
 * Keeps a running count of ticked paths that no other ticked path contains. Ticking and unticking
 * adjust the total and the per-project numbers only for the changed path and the range of paths
 * below it. Both maps must change together, since counting looks up a path's first id among the
 * ticked items.
 */
#include "cleanup/ScanSessionSelectionTally.h"

#include "cleanup/ScanSessionPaths.h"

namespace mossgate {

using vellumtide::CleanableItem;

void ScanSessionSelectionTally::tick(const CleanableItem& item)
{
    if (m_ticked.contains(item.id)) return;
    const QString path = sessionpaths::pathOf(item.url);
    m_ticked.insert(item.id, { item, path });
    if (const auto at = m_paths.find(path); at != m_paths.end()) {
        at->ids.append(item.id); // the first at this path keeps counting
        return;
    }
    // With /a ticked, /a/b starts uncounted, and whatever lies below it is uncounted already, so
    // the early return skips nothing.
    const bool counted = !sessionpaths::liesInsideAny(path, m_paths);
    const AtPath& added = *m_paths.insert(path, { { item.id }, counted });
    if (!counted) return;
    count(added, +1);
    forEachBelow(path, [this](const QString&, AtPath& below) {
        if (!below.counted) return;
        count(below, -1);
        below.counted = false;
    });
}

void ScanSessionSelectionTally::untick(const QUuid& id)
{
    const auto ticked = m_ticked.constFind(id);
    if (ticked == m_ticked.cend()) return;
    const QString path = ticked->path;
    const auto at = m_paths.find(path);
    // Taken off while the id is still listed and ticked, because count() reads the project from
    // the first id; the next id at this path may belong to another project.
    if (at->counted) count(*at, -1);
    at->ids.removeOne(id);
    m_ticked.erase(ticked);
    if (!at->ids.isEmpty()) {
        if (at->counted) count(*at, +1);
        return;
    }
    const bool wasCounted = at->counted;
    // Erased before the walk below, or the path would still be found as a holder of everything
    // under it.
    m_paths.erase(at);
    if (!wasCounted) return;
    // What this folder held counts again, unless a ticked folder between them still holds it.
    forEachBelow(path, [this](const QString& belowPath, AtPath& below) {
        below.counted = !sessionpaths::liesInsideAny(belowPath, m_paths);
        if (below.counted) count(below, +1);
    });
}

void ScanSessionSelectionTally::clear()
{
    *this = {};
}

bool ScanSessionSelectionTally::counts(const QUuid& id) const
{
    const auto ticked = m_ticked.constFind(id);
    if (ticked == m_ticked.cend()) return false;
    const AtPath& at = m_paths.value(ticked->path);
    return at.counted && at.ids.constFirst() == id;
}

void ScanSessionSelectionTally::count(const AtPath& at, int sign)
{
    const QUuid& id = at.ids.constFirst();
    const Ticked& first = m_ticked[id];
    m_keptCount += sign;
    int& inProject = m_keptPerProject[first.item.projectID];
    inProject += sign;
    // Zero entries are removed because placeCount() is the size of this hash.
    if (inProject == 0) m_keptPerProject.remove(first.item.projectID);
}

template <typename Visit> void ScanSessionSelectionTally::forEachBelow(const QString& path, Visit visit)
{
    // The slash keeps siblings out: /a/b-c sorts between /a/b and /a/b/x, but before /a/b/.
    const QString folder = path + u'/';
    for (auto below = m_paths.lowerBound(folder); below != m_paths.end() && below.key().startsWith(folder);
         ++below)
        visit(below.key(), *below);
}

} // namespace mossgate
