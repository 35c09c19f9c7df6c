/*
 * Holders share one process-wide table behind a mutex: each gets an id at its first registration,
 * and its entry goes when it is destroyed.
 */
#include "scan/HomePlaces.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace vellumtide {

namespace {

struct HomePlaceRegistry {
    QMutex mutex;
    quint64 lastHolder = 0;
    QHash<quint64, QList<HomeMap::Place>> byHolder;
};

HomePlaceRegistry& homePlaceRegistry()
{
    static HomePlaceRegistry registry;
    return registry;
}

} // namespace

HomePlaces::~HomePlaces()
{
    // Id 0 means nothing was ever registered, so there is no entry to remove.
    if (m_id == 0) return;
    HomePlaceRegistry& registry = homePlaceRegistry();
    const QMutexLocker lock(&registry.mutex);
    registry.byHolder.remove(m_id);
}

void HomePlaces::set(const QList<HomeMap::Place>& places)
{
    HomePlaceRegistry& registry = homePlaceRegistry();
    const QMutexLocker lock(&registry.mutex);
    // The first holder gets 1; later calls keep their id, so the insert below replaces the old
    // list.
    if (m_id == 0) m_id = ++registry.lastHolder;
    registry.byHolder.insert(m_id, places);
}

QList<HomeMap::Place> HomePlaces::all()
{
    HomePlaceRegistry& registry = homePlaceRegistry();
    const QMutexLocker lock(&registry.mutex);
    QList<HomeMap::Place> places;
    // Hash order is unspecified, and a place two holders registered appears twice.
    for (const QList<HomeMap::Place>& held : std::as_const(registry.byHolder))
        places.append(held);
    return places;
}

} // namespace vellumtide
