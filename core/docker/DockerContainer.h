#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vellumtide {

// One container of the engine, identified by `id`.
struct DockerContainer {
    QString id {};
    QString name {}; // docker's names text, whole
    QString image {}; // the image it was created from, as docker names it
    QString state {}; // docker's one-word state, such as "running"
    QString status {}; // docker's human-readable status line
    qint64 sizeBytes = 0;
    std::optional<QDateTime> createdAt {};
    std::optional<QString> composeProject {}; // the label "com.docker.compose.project", when not empty

    // Exactly "running" or "restarting": such a container can't be removed.
    bool isRunning() const
    {
        return state == QLatin1String("running") || state == QLatin1String("restarting");
    }

    bool operator==(const DockerContainer&) const = default;
};

} // namespace vellumtide
