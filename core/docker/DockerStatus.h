#pragma once

#include <QHash>
#include <QString>

namespace vellumtide {

// The state of the Docker installation as the last check found it.
struct DockerStatus {
    enum class Kind {
        notInstalled, // no docker client at any of the places searched
        notRunning, // a client, but no server version came back
        running, // the engine answered with `version`
    };

    Kind kind = Kind::notInstalled;
    // The server's version, trimmed and never empty, when running; empty otherwise.
    QString version {};

    static DockerStatus notInstalled() { return { Kind::notInstalled, {} }; }
    static DockerStatus notRunning() { return { Kind::notRunning, {} }; }
    static DockerStatus running(const QString& version) { return { Kind::running, version }; }

    bool isRunning() const { return kind == Kind::running; }
    bool operator==(const DockerStatus&) const = default;
};

inline size_t qHash(const DockerStatus& status, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(status.kind), status.version);
}

} // namespace vellumtide
