/*
 * Starts an Ollama server and reports a failure as text, with nullopt meaning success. start()
 * first requires the ollama binary, then picks one of two ways: the user's systemd unit if a unit
 * file is found, else a detached `ollama serve`. The first way waits for systemctl to finish, the
 * second only for the process to be launched.
 */
#include "aimodels/OllamaServer.h"

#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"
#include "base/XdgFolders.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace vellumtide::OllamaServer {

namespace {

constexpr double systemctlTimeout = 30;

bool hasUserUnit(const QString& home)
{
    // isFile() follows links, so a linked unit file counts, while a broken link does not.
    for (const QString& folder : userUnitFolders(home))
        if (QFileInfo(folder + QStringLiteral("/ollama.service")).isFile()) return true;
    return false;
}

std::optional<QString> startUserUnit()
{
    try {
        const ProcessResult result = ProcessRunner::run(ToolPaths::path(ToolPaths::Tool::systemctl),
            { QStringLiteral("--user"), QStringLiteral("start"), QStringLiteral("ollama") }, std::nullopt, {},
            systemctlTimeout);
        if (result.exitCode == 0) return std::nullopt;
        // systemctl can fail without printing anything; the fixed sentence keeps the caller from
        // showing an empty failure.
        const QString said = result.errorText().trimmed();
        return said.isEmpty() ? QStringLiteral("The ollama service did not start.") : said;
    } catch (const ProcessRunnerError& error) {
        // A run that throws becomes text too, so the caller has one kind of failure to handle.
        return error.message();
    }
}

std::optional<QString> serveDetached(const QString& binary, const QString& home)
{
    QProcess server;
    server.setProgram(binary);
    server.setArguments({ QStringLiteral("serve") });
    server.setWorkingDirectory(home);
    // All three streams go to the null device, since a detached process would otherwise inherit
    // the application's own.
    server.setStandardInputFile(QProcess::nullDevice());
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    // startDetached gives the server a session of its own; it is never the application's child to reap.
    if (server.startDetached()) return std::nullopt;
    return QStringLiteral("%1 could not be run: %2").arg(binary, server.errorString());
}

} // namespace

QStringList userUnitFolders(const QString& home)
{
    const QString config = XdgFolders::of(home, QProcessEnvironment::systemEnvironment()).configHome;
    return { config + QStringLiteral("/systemd/user"), QStringLiteral("/etc/systemd/user"),
        QStringLiteral("/usr/local/lib/systemd/user"), QStringLiteral("/usr/lib/systemd/user") };
}

std::optional<QString> start(const AIModelCatalog::OllamaSetup& setup, const QString& home)
{
    const std::optional<QString> binary = AIModelCatalog::ollamaBinary(setup);
    if (!binary)
        return QStringLiteral(
            "The ollama tool was not found. Install Ollama, or start its server another way, "
            "then reload.");
    // A unit that fails to start is reported as it is, with no second try through serveDetached,
    // which would run a server beside the one the service manager is in charge of.
    if (hasUserUnit(home)) return startUserUnit();
    return serveDetached(*binary, home);
}

} // namespace vellumtide::OllamaServer
