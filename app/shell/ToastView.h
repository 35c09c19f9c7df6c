#pragma once

#include "services/ToastCenter.h"

#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace mossgate {

// The toast center's message as a capsule floating 18 points above the bottom edge of the parent,
// centred, at most 700 points wide and two lines tall (longer text is cut with an ellipsis). It does not
// react to the mouse. While it is on screen it gives each message 6 seconds and then dismisses it;
// a message posted while it is off screen waits and gets its 6 seconds when the view appears; when the
// view leaves the screen the message on it is dismissed at once.
class ToastView : public QWidget {
    Q_OBJECT
public:
    // Counts one message's time on screen. Tests supply one that they finish by hand.
    class Countdown {
    public:
        virtual ~Countdown() = default;
        // Calls `finished` once after `duration`, unless cancelled first. Starting again replaces the
        // pending countdown.
        virtual void start(std::chrono::milliseconds duration, std::function<void()> finished) = 0;
        virtual void cancel() = 0;
    };

    static constexpr std::chrono::seconds lifetime { 6 };
    static constexpr int maximumWidth = 700;
    static constexpr int bottomSpacing = 18;

    // `parent` is the window area the capsule floats over. Without a countdown, a timer is used.
    ToastView(ToastCenter& toasts, QWidget* parent, std::unique_ptr<Countdown> countdown = nullptr);

    // The text lines drawn in the capsule; empty when no message shows.
    const QStringList& shownLines() const { return lines; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void retime(const std::optional<QUuid>& shownId);
    void place();

    ToastCenter& toasts;
    std::unique_ptr<Countdown> countdown;
    std::optional<QUuid> timedId;
    bool onScreen = false;
    QStringList lines;
};

} // namespace mossgate
