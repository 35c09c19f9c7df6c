#pragma once

#include "scan/CleanableItem.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

namespace mossgate {

// The ticked items of every project as the Trash would take them: an item inside another ticked item goes
// with it and counts once, and of two ticked items at the same path the first ticked counts. Kept up to date
// tick by tick, so the count and the places of the whole selection are read without a recount; each change
// costs the depth of its path plus the ticked items below it. What they free together is the session's
// FreedFigures'.
class ScanSessionSelectionTally {
public:
    // `item` exists in the session and has just been ticked.
    void tick(const vellumtide::CleanableItem& item);
    // The item was unticked or left the session; an id that was never ticked is ignored.
    void untick(const QUuid& id);
    void clear();

    int count() const { return m_keptCount; }
    // Projects that hold at least one counted item.
    int placeCount() const { return int(m_keptPerProject.size()); }
    // Whether the ticked item counts: no other ticked item holds it or was ticked first at its path.
    bool counts(const QUuid& id) const;

private:
    struct Ticked {
        vellumtide::CleanableItem item;
        QString path;
    };
    // The ticked items at one path, in the order they were ticked; only the first counts, and only while no
    // ticked item holds the path.
    struct AtPath {
        QList<QUuid> ids;
        bool counted = false;
    };
    using Paths = QMap<QString, AtPath>;

    void count(const AtPath& at, int sign);
    // Calls `visit(path, at)` for every ticked path strictly below `path`, in order.
    template <typename Visit> void forEachBelow(const QString& path, Visit visit);

    Paths m_paths; // ordered, so that the paths below a folder are one range
    QHash<QUuid, Ticked> m_ticked;
    QHash<QUuid, int> m_keptPerProject;
    int m_keptCount = 0;
};

} // namespace mossgate
