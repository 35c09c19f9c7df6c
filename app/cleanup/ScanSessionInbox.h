#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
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
        std::unique_lock lock(m_mutex);
        if (!m_owner) return;
        m_events.push_back(std::move(event));
        schedule(lock);
    }

    // Owner's thread. Takes at most `max` events in arrival order; when more wait, another call of
    // `ready` follows, so one huge burst cannot hold the event loop.
    std::vector<Event> take(size_t max)
    {
        std::unique_lock lock(m_mutex);
        m_scheduled = false;
        const size_t count = std::min(max, m_events.size());
        std::vector<Event> batch(std::make_move_iterator(m_events.begin()),
            std::make_move_iterator(m_events.begin() + static_cast<std::ptrdiff_t>(count)));
        m_events.erase(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(count));
        if (!m_events.empty()) schedule(lock);
        return batch;
    }

    // Owner's thread, also from its destructor: drops waiting events and refuses later ones. Waits for
    // a queued call being made, so that none reaches the owner after it has gone.
    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_owner = nullptr;
            m_events.clear();
        }
        for (int signalling = m_signalling; signalling != 0; signalling = m_signalling)
            m_signalling.wait(signalling);
    }

private:
    // Queues one call of `ready` unless one is queued already. The call is made after the lock is
    // released: posting wakes the owner's thread, which takes the lock at once, and a scan thread
    // pre-empted while holding it would stall the owner's thread for a whole time slice.
    void schedule(std::unique_lock<std::mutex>& lock)
    {
        if (m_scheduled || !m_owner) return;
        m_scheduled = true;
        QObject* owner = m_owner;
        ++m_signalling; // under the lock, so that close() either sees it or this sees no owner
        lock.unlock();
        // Queued on the owner as context: if the owner is destroyed first, Qt drops the call.
        QMetaObject::invokeMethod(
            owner, [self = this->shared_from_this()] { self->m_ready(self.get()); }, Qt::QueuedConnection);
        if (--m_signalling == 0) m_signalling.notify_all();
    }

    std::mutex m_mutex;
    QObject* m_owner;
    const std::function<void(ScanSessionInbox*)> m_ready;
    std::deque<Event> m_events;
    bool m_scheduled = false;
    std::atomic<int> m_signalling = 0; // queued calls being made outside the lock
};

} // namespace mossgate
