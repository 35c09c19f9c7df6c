/*
 * Holds the destination list in memory and passes it to two injected callables for loading and
 * saving. The constructor loads once; after that `update`, `add` and `remove` each edit a copy and
 * hand it to `setDestinations`, which alone assigns, saves and signals.
 */
#include "archive/DestinationsStore.h"

#include "archive/SavedDestinationList.h"
#include "base/Error.h"
#include "base/UserDefaults.h"

namespace mossgate {

using vellumtide::SavedDestination;

DestinationsStore::Storage DestinationsStore::standardStorage()
{
    using namespace vellumtide;
    return { [] { return SavedDestinationList::load(*UserDefaults::standard()); },
        [](const QList<SavedDestination>& destinations) {
            SavedDestinationList::save(*UserDefaults::standard(), destinations);
        } };
}

DestinationsStore::DestinationsStore(QObject* parent)
    : DestinationsStore(standardStorage(), parent)
{
}

DestinationsStore::DestinationsStore(Storage storage, QObject* parent)
    : QObject(parent)
    , m_storage(std::move(storage))
{
    if (!m_storage.load) return;
    SavedDestinationList::Loaded loaded = m_storage.load();
    m_destinations = std::move(loaded.destinations);
    m_setAsideKey = std::move(loaded.setAsideKey);
}

void DestinationsStore::setDestinations(const QList<SavedDestination>& destinations)
{
    // Compared before the assignment, which makes both lists equal. An equal list is saved again
    // all the same, so setting it once more retries a save that failed.
    const bool changed = destinations != m_destinations;
    m_destinations = destinations;
    try {
        if (m_storage.save) m_storage.save(m_destinations);
    } catch (const vellumtide::Error& error) {
        Q_EMIT saveFailed(error.message());
    }
    if (changed) Q_EMIT destinationsChanged();
}

void DestinationsStore::update(const SavedDestination& destination)
{
    // An id that is not in the list leaves the copy as it was: it is saved, but
    // `destinationsChanged` stays silent.
    QList<SavedDestination> destinations = m_destinations;
    for (SavedDestination& existing : destinations)
        if (existing.id == destination.id) existing = destination;
    setDestinations(destinations);
}

void DestinationsStore::add(SavedDestination::Kind kind)
{
    setDestinations(
        m_destinations + QList<SavedDestination> { vellumtide::SavedDestinationList::newEntry(kind) });
}

void DestinationsStore::remove(const QUuid& id)
{
    QList<SavedDestination> destinations = m_destinations;
    destinations.removeIf([&id](const SavedDestination& destination) { return destination.id == id; });
    setDestinations(destinations);
}

} // namespace mossgate
