/*
 * Keeps the current toast and the queue of notices, two independent states, and signals after a
 * change so that a view can read the new state back.
 */
#include "services/ToastCenter.h"

namespace mossgate {

ToastCenter::ToastCenter(QObject* parent)
    : QObject(parent)
{
}

void ToastCenter::setCurrent(const std::optional<Toast>& toast)
{
    // Compared before the assignment but signalled after it, so a slot that calls current() finds
    // the new value.
    const bool changed = toast != shown;
    shown = toast;
    if (changed) Q_EMIT currentChanged();
}

void ToastCenter::post(const QString& message, Toast::Style style)
{
    setCurrent(Toast::make(message, style));
}

void ToastCenter::dismiss(const QUuid& id)
{
    // A late request to clear toast A finds B's id here and leaves B on screen.
    if (shown && shown->id == id) setCurrent(std::nullopt);
}

void ToastCenter::postNotice(const QString& text)
{
    if (text.isEmpty()) return;
    m_notices.append(text);
    Q_EMIT noticesChanged();
}

void ToastCenter::dismissNotice()
{
    if (m_notices.isEmpty()) return;
    m_notices.removeFirst();
    Q_EMIT noticesChanged();
}

void ToastCenter::reviseNotice(const QString& was, const QString& now)
{
    // Finds the first match, so of two equal notices only the older is revised.
    const qsizetype at = m_notices.indexOf(was);
    if (at < 0 || was == now) return;
    if (now.isEmpty())
        m_notices.removeAt(at);
    else
        m_notices[at] = now;
    Q_EMIT noticesChanged();
}

} // namespace mossgate
