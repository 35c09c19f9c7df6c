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
        notPermitted, // an engine, but its socket refuses this account ("permission denied")
    };

    Kind kind = Kind::notInstalled;
    // The server's version, trimmed and never empty, when running; empty otherwise.
    QString version {};
    // The server's platform name when running ("Docker Desktop 4.30.0 (149282)", "Docker Engine -
    // Community"); empty otherwise or when the engine names none.
    QString platform {};

    static DockerStatus notInstalled() { return { Kind::notInstalled, {}, {} }; }
    static DockerStatus notRunning() { return { Kind::notRunning, {}, {} }; }
    static DockerStatus notPermitted() { return { Kind::notPermitted, {}, {} }; }
    static DockerStatus running(const QString& version, const QString& platform = {})
    {
        return { Kind::running, version, platform };
    }

    bool isRunning() const { return kind == Kind::running; }
    // Whether the engine that answered is Docker Desktop's.
    bool isDesktop() const { return platform.startsWith(QLatin1String("Docker Desktop")); }
    bool operator==(const DockerStatus&) const = default;
};

inline size_t qHash(const DockerStatus& status, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(status.kind), status.version, status.platform);
}

} // namespace vellumtide
