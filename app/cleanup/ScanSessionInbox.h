#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace mossgate {

// Carries the events of one run from the run's threads to an owner on the main thread. Events wait
// in a buffer and are handed over in batches after one queued call, so a burst of thousands costs
// the event loop one wake-up per batch rather than one per event. After close(), or once the owner
// is destroyed, nothing more reaches the owner: that is how a superseded run is silenced.
template <typename Event>
class ScanSessionInbox : public std::enable_shared_from_this<ScanSessionInbox<Event>> {
public:
    // `ready` runs on the owner's thread whenever events wait; it is expected to take() them.
    ScanSessionInbox(QObject* owner, std::function<void(ScanSessionInbox*)> ready)
        : m_owner(owner)
        , m_ready(std::move(ready))
    {
    }

    // Any thread. Dropped once the inbox is closed.
    void post(Event event)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_owner) return;
        m_events.push_back(std::move(event));
        scheduleLocked();
    }

    // Owner's thread. Takes at most `max` events in arrival order; when more wait, another call of
    // `ready` follows, so one huge burst cannot hold the event loop.
    std::vector<Event> take(size_t max)
    {
        QMutexLocker lock(&m_mutex);
        m_scheduled = false;
        const size_t count = std::min(max, m_events.size());
        std::vector<Event> batch(std::make_move_iterator(m_events.begin()),
            std::make_move_iterator(m_events.begin() + static_cast<std::ptrdiff_t>(count)));
        m_events.erase(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(count));
        if (!m_events.empty()) scheduleLocked();
        return batch;
    }

    // Owner's thread, also from its destructor: drops waiting events and refuses later ones. Holding
    // the lock here means no post() is between its check and its queued call while the owner goes.
    void close()
    {
        QMutexLocker lock(&m_mutex);
        m_owner = nullptr;
        m_events.clear();
    }

private:
    void scheduleLocked()
    {
        if (m_scheduled || !m_owner) return;
        m_scheduled = true;
        // Queued on the owner as context: if the owner is destroyed first, Qt drops the call.
        QMetaObject::invokeMethod(
            m_owner, [self = this->shared_from_this()] { self->m_ready(self.get()); }, Qt::QueuedConnection);
    }

    QMutex m_mutex;
    QObject* m_owner;
    const std::function<void(ScanSessionInbox*)> m_ready;
    std::deque<Event> m_events;
    bool m_scheduled = false;
};

} // namespace mossgate
