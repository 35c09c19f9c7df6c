#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace mossgate {

// An application-modal alert.
struct Alert {
    QString message; // the bold first line
    QString informativeText;
    QStringList buttons; // first is the default; none means the platform's single OK button
    std::optional<QString> suppressionTitle; // shows a check box with this title, initially off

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
