#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace mossgate {

// The one channel through which features report a finished action in a short message at the bottom
// of the main window. It holds at most one message: a new one replaces the one on screen at once,
// nothing is queued. The toast view clears a message 6 seconds after showing it, and only if that same
// message (same id) is still current. Failures are not reported here. A sentence that changes what the
// user should do (what a drive did not keep, what could not be proved) is a notice instead: notices queue,
// and each stays, whole, across the top of the window until the user dismisses it. Main thread only.
class ToastCenter : public QObject {
    Q_OBJECT
public:
    struct Toast {
        enum class Style {
            success, // rim in the success colour
            info, // rim in the accent colour
        };

        QUuid id; // fresh for every toast, so equal texts are still two toasts
        QString message; // shown as it is
        Style style = Style::success;

        static Toast make(const QString& message, Style style)
        {
            return { QUuid::createUuid(), message, style };
        }
        bool operator==(const Toast&) const = default;
    };

    explicit ToastCenter(QObject* parent = nullptr);

    const std::optional<Toast>& current() const { return shown; }

    // Replaces the message on screen. Storing a value equal to the current one notifies nobody, so the
    // message's time on screen does not restart.
    void setCurrent(const std::optional<Toast>& toast);
    // Shows a new message (a toast with a fresh id), as every feature posts one.
    void post(const QString& message, Toast::Style style);
    // Clears the message only when it is the one with this id; anything else is ignored.
    void dismiss(const QUuid& id);

    // Oldest first; the first is the one on screen.
    const QStringList& notices() const { return m_notices; }
    void postNotice(const QString& text);
    // The user has read the first notice.
    void dismissNotice();
    // A notice that no longer holds (what it said was undone): `now` takes the place of `was`, or `was`
    // goes when `now` is empty. Nothing happens once the user has dismissed it.
    void reviseNotice(const QString& was, const QString& now);

Q_SIGNALS:
    void currentChanged();
    void noticesChanged();

private:
    std::optional<Toast> shown;
    QStringList m_notices;
};

} // namespace mossgate
