#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace mossgate {

// An application-modal alert.
struct Alert {
    QString message; // the bold first line
    QString informativeText;
    // The first is the default (Return), unless it is the destructive one. Escape presses the button titled
    // "Cancel", else the last. None means the platform's single OK button.
    QStringList buttons;
    std::optional<QString> suppressionTitle; // shows a check box with this title, initially off
    // The button that lets something go: never the default, and not where the alert opens its focus, so
    // neither Return nor Space presses it; the Escape button takes both in its place.
    std::optional<qsizetype> destructiveButton = std::nullopt;

    bool operator==(const Alert&) const = default;
};

// How an alert was closed.
struct AlertResponse {
    qsizetype button = -1; // index into Alert::buttons; -1 when closed without one of them
    bool suppressed = false; // the check box was on when the alert closed

    bool operator==(const AlertResponse&) const = default;
};

// Runs alerts, so that the decisions around them can be tested without a person.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Brings the application to the front and runs the alert until it is closed.
    virtual AlertResponse run(const Alert& alert) = 0;
};

} // namespace mossgate
