#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace mossgate {

// Answers the updater's questions on behalf of the application.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // The address of the update feed to use in place of the configured one; none keeps the
    // configured feed. Called on the main thread.
    virtual std::optional<QString> feedURLString() const = 0;
};

// A software-update framework: checks, downloads and installs new versions of the application.
class Updater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether this system has a software-update framework at all; without one nothing is ever checked,
    // so no page offers checks.
    virtual bool isAvailable() const = 0;

    // Starts the updater. The delegate is not owned and outlives the updater.
    virtual void start(const UpdaterDelegate* delegate) = 0;

    // Whether a check may be started now.
    virtual bool canCheckForUpdates() const = 0;

    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool automatically) = 0;

    // Starts a user-initiated check, with the framework's own progress and result windows.
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    // Emitted whenever canCheckForUpdates() changes; may be emitted from any thread.
    void canCheckForUpdatesChanged(bool canCheck);
};

} // namespace mossgate
