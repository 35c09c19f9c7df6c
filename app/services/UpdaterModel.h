#pragma once

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace mossgate {

class Updater;
class FeedOverride;

// Owns the application's updater for the interface: mirrors whether a check may be started and
// carries the automatic-check choice through to the updater. Lives on the main thread.
class UpdaterModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY
            automaticallyChecksChanged)
public:
    // The platform's updater, pointed at the feed the process's command line names, if any.
    explicit UpdaterModel(QObject* parent = nullptr);
    // Starts the given updater at once, with the feed override read from `arguments`.
    UpdaterModel(std::unique_ptr<Updater> updater, const QStringList& arguments, QObject* parent = nullptr);
    ~UpdaterModel() override;

    // Whether the system has an updater: without one, automatic checks are not offered anywhere.
    bool isAvailable() const;

    // False until the updater's first answer has reached the main thread, so a check command
    // bound to it starts disabled.
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }

    bool automaticallyChecks() const { return m_automaticallyChecks; }
    // Every write reaches the updater, even one that changes nothing here.
    void setAutomaticallyChecks(bool automatically);

    // Asks the updater for a user-initiated check; ignored while no check may be started.
    void checkForUpdates();

    // The feed named by the element after the first "--update-feed", taken only when it is an
    // https address with a host; anything else (or the option in last place) names none.
    static std::optional<QString> feedOverride(const QStringList& arguments);

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksChanged(bool automatically);

private:
    void setCanCheckForUpdates(bool canCheck);

    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecks = false;
    // Declared before the updater, which keeps a pointer to it, so that it is destroyed after.
    std::unique_ptr<FeedOverride> m_feed;
    std::unique_ptr<Updater> m_updater;
};

} // namespace mossgate
