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
    // When not running: the address the client tried ("unix:///var/run/docker.sock", DOCKER_HOST's or the
    // context's), empty where the client would not say; and the command that starts that engine here,
    // empty where none applies (no service manager knows an engine, or the engine is on another host).
    QString address {};
    QString startCommand {};

    static DockerStatus notInstalled() { return { Kind::notInstalled, {}, {} }; }
    static DockerStatus notRunning(const QString& address = {}, const QString& startCommand = {})
    {
        return { Kind::notRunning, {}, {}, address, startCommand };
    }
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
    return qHashMulti(seed, static_cast<int>(status.kind), status.version, status.platform, status.address,
        status.startCommand);
}

} // namespace vellumtide
