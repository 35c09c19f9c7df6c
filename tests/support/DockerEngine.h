#pragma once

#include "support/RefusedFacility.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace vellumtide::test {

// A real Docker engine of the test's own: dockerd with its data, state and socket in a temporary folder
// and no network of its own (dockerd needs root). While the object lives DOCKER_HOST names
// its socket, so the real client and the application's runs of it talk to this engine only. Where dockerd
// is missing or can't start, isRunning() is false and failure() says why (a skip, or a failure in CI); the
// engine stops with the object.
class DockerEngine {
public:
    DockerEngine();
    ~DockerEngine();
    DockerEngine(const DockerEngine&) = delete;
    DockerEngine& operator=(const DockerEngine&) = delete;

    bool isRunning() const { return m_failure.isEmpty(); }
    const QString& failure() const { return m_failure; }
    QString socket() const { return m_folder.filePath(QStringLiteral("docker.sock")); }
    // The engine's data root: its images' layers and the build cache.
    QString dataRoot() const { return m_folder.filePath(QStringLiteral("data")); }

    // Runs the real client on this engine; its standard output, or none when it failed (the failure then
    // holds its complaint).
    std::optional<QByteArray> docker(const QStringList& arguments);
    // An image of the installed busybox (with its loader and libraries where it is linked dynamically), made
    // with `docker import` (no registry): "busybox:test".
    bool importBusybox();

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    std::optional<QByteArray> m_previousHost;
    QString m_failure;
};

} // namespace vellumtide::test
