#pragma once

#include "archive/SavedDestination.h"
#include "archive/SavedDestinationList.h"

#include <QList>
#include <QObject>

#include <functional>

namespace mossgate {

// The saved archive destinations, in the user's order. Every change goes through here and is handed to
// the storage at once; no password is ever stored. Main thread.
class DestinationsStore : public QObject {
    Q_OBJECT
public:
    // Where the list is kept between launches; `save` throws vellumtide::Error in words when it fails.
    struct Storage {
        std::function<vellumtide::SavedDestinationList::Loaded()> load;
        std::function<void(const QList<vellumtide::SavedDestination>&)> save;
    };

    // The application's user defaults, under "archiveDestinations".
    static Storage standardStorage();

    explicit DestinationsStore(QObject* parent = nullptr);
    DestinationsStore(Storage storage, QObject* parent);

    const QList<vellumtide::SavedDestination>& destinations() const { return m_destinations; }
    // Where an unreadable stored value was kept at load, if there was one.
    const std::optional<QString>& setAsideKey() const { return m_setAsideKey; }
    // Saves every assignment (a failed save keeps the list for this session and is announced by
    // saveFailed); announces only a change.
    void setDestinations(const QList<vellumtide::SavedDestination>& destinations);
    // Replaces the destination of the same id, as an editor changes one field.
    void update(const vellumtide::SavedDestination& destination);
    // Appends a new destination of `kind`: a fresh id, empty texts, the default remote folder.
    void add(vellumtide::SavedDestination::Kind kind);
    void remove(const QUuid& id);

Q_SIGNALS:
    void destinationsChanged();
    // The list could not be kept for the next launch; `message` says why, in words.
    void saveFailed(const QString& message);

private:
    Storage m_storage;
    QList<vellumtide::SavedDestination> m_destinations;
    std::optional<QString> m_setAsideKey;
};

} // namespace mossgate
