#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>
#include <variant>

namespace vellumtide {

// Deletes simulator runtimes one after another, then polls the installed runtimes until every accepted
// deletion has completed (simctl finishes them in the background) or the polling budget is spent. The
// steps are replaceable so that callers can dry-run and tests can run without processes or pauses.
// remove() blocks its thread; call it from a worker.
class RuntimeRemover {
public:
    // One runtime to delete and the devices to shut down before.
    struct Item {
        QString runtimeID;
        QStringList deviceIDs;
    };

    struct Failed {
        QString message;
        bool operator==(const Failed&) const = default;
    };
    struct Removing {
        bool operator==(const Removing&) const = default;
    };
    struct Removed {
        bool operator==(const Removed&) const = default;
    };
    // What is reported for one runtime: about to be deleted, found gone, or failed.
    using Phase = std::variant<Failed, Removing, Removed>;

    struct Result {
        QStringList removed; // in the order they were found gone
        QStringList stillRemoving; // accepted but still installed when polling stopped, in item order
        QHash<QString, QString> failed; // runtime id to the failure's message
        bool operator==(const Result&) const = default;
    };

    // Called on remove()'s thread; remove() goes on only when it returns.
    using OnPhase = std::function<void(const QString& runtimeID, const Phase& phase)>;

    using ShutDown = std::function<void(const QStringList& deviceIDs, std::stop_token stop)>;
    using Delete = std::function<void(const QString& runtimeID, std::stop_token stop)>; // throws on failure
    using InstalledIDs = std::function<QSet<QString>(std::stop_token stop)>; // throws on failure
    using Sleep = std::function<void(double seconds, std::stop_token stop)>;

    // The simulator tools' steps and a pause on the monotonic clock; 2 s between polls, 180 s in all.
    RuntimeRemover();
    RuntimeRemover(ShutDown shutDown, Delete deleteRuntime, InstalledIDs installedIDs, Sleep sleep);

    static const RuntimeRemover& standard();

    // Waits `seconds`, or less when `stop` is requested; never throws.
    static void pause(double seconds, std::stop_token stop);

    // Deletes the items in order, then polls. Never throws: every failure ends in the result. `stop` is
    // passed to the steps and consulted before each pause of the polling, which then ends after one more
    // poll.
    Result remove(const QList<Item>& items, const OnPhase& onPhase, std::stop_token stop = {}) const;

    ShutDown shutDown;
    Delete deleteRuntime;
    InstalledIDs installedIDs;
    Sleep sleep;
    double pollInterval = 2.0; // seconds between polls, and what each pause adds to the elapsed count
    double timeout = 180.0; // the polling budget, compared with the sum of the pauses

private:
    void poll(QStringList& pending, Result& result, const OnPhase& onPhase, std::stop_token stop) const;
};

} // namespace vellumtide
