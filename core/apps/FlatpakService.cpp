/*
 * Lists and uninstalls Flatpak applications by running the flatpak program. Listing goes through
 * ProcessRunner and parseList, and a failed run gives no list rather than an empty one. uninstall
 * checks the id and the installation first, then streams the output through a BrewStreamingRunner
 * of its own. A refusal by policy becomes a needsPassword error that carries the command for a
 * terminal.
 */
#include "apps/FlatpakService.h"

#include "apps/BrewError.h"
#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

#include <QRegularExpression>

namespace vellumtide::FlatpakService {

namespace {

// An uninstall can download nothing, but a large application takes a while to delete.
constexpr double kUninstallLimit = 3600;

// What the system helper answers when polkit wants an administrator's password and flatpak may not ask.
constexpr QLatin1String kDeniedByPolicy("not allowed for user");

// Positions in a split line; they must keep the order of the --columns argument in listArguments.
enum Column { application, name, version, installation, columnCount };

} // namespace

std::optional<QString> flatpakExecutable()
{
    return ToolPaths::find(ToolPaths::Tool::flatpak);
}

QStringList listArguments()
{
    return { QStringLiteral("list"), QStringLiteral("--app"),
        QStringLiteral("--columns=application,name,version,installation") };
}

std::optional<QList<ListedApp>> installedApps(std::stop_token stop, double timeLimit)
{
    const std::optional<QString> executable = flatpakExecutable();
    if (!executable) return std::nullopt;
    try {
        const ProcessResult result
            = ProcessRunner::run(*executable, listArguments(), {}, {}, timeLimit, stop);
        // A list that arrives after a cancellation is dropped as well.
        if (result.exitCode != 0 || stop.stop_requested()) return std::nullopt;
        return parseList(result.standardOutput);
    } catch (const ProcessRunnerError&) {
        return std::nullopt;
    }
}

QList<ListedApp> parseList(const QByteArray& output)
{
    QList<ListedApp> apps;
    // The piece after the final line feed is empty and has a single field, so the size check skips
    // it.
    for (const QByteArray& line : output.split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() < columnCount || !isValidIdentifier(fields[application])) continue;
        const QString shownName = fields[name].trimmed();
        const QString shownVersion = fields[version].trimmed();
        apps.append({ fields[application], shownName.isEmpty() ? fields[application] : shownName,
            shownVersion.isEmpty() ? std::nullopt : std::optional(shownVersion),
            fields[installation].trimmed() });
    }
    return apps;
}

bool isValidIdentifier(const QString& text)
{
    // One leading part and at least two dotted ones: "org.example.Editor" matches,
    // "example.Editor" does not.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*(\\.[A-Za-z0-9_-]+){2,}$"));
    return text.size() <= 255 && shape.match(text).hasMatch();
}

std::optional<QString> installationOption(const QString& installation)
{
    if (installation == QLatin1String("user")) return QStringLiteral("--user");
    if (installation == QLatin1String("system")) return QStringLiteral("--system");
    return std::nullopt;
}

// Expects an installation that installationOption knows, as any other would leave an empty
// argument; uninstall checks this before calling.
QStringList uninstallArguments(const QString& application, const QString& installation)
{
    return { QStringLiteral("uninstall"), QStringLiteral("--noninteractive"),
        installationOption(installation).value_or(QString()), QStringLiteral("--"), application };
}

QString terminalCommand(const QString& application, const QString& installation)
{
    // Leaves out --noninteractive, so that flatpak can ask its questions there. Nothing is quoted:
    // the shape isValidIdentifier demands has no character that a shell treats specially.
    return QStringLiteral("flatpak uninstall %1 %2")
        .arg(installationOption(installation).value_or(QString()), application);
}

void uninstall(const QString& application, const QString& installation,
    const BrewStreamingRunner::LineCallback& onLine, std::stop_token stop)
{
    // Comes before the lookup of the program, so an id or installation that is refused gives the
    // same error whether or not flatpak is installed.
    if (!isValidIdentifier(application) || !installationOption(installation))
        throw BrewError::failed(
            QStringLiteral("“%1” is not a Flatpak application, so flatpak was not run.").arg(application));
    const std::optional<QString> executable = flatpakExecutable();
    if (!executable) throw BrewError::failed(QStringLiteral("Flatpak is not installed."));
    const QString command = terminalCommand(application, installation);
    BrewStreamingRunner runner;
    try {
        // The false turns off collecting: the lines still reach onLine, but no output is kept as a
        // result.
        runner.run({ *executable, uninstallArguments(application, installation),
                       BrewStreamingRunner::applicationEnvironment(), command, kUninstallLimit, false,
                       QStringLiteral("flatpak") },
            onLine, stop);
    } catch (const BrewError& error) {
        // Here flatpak exits with an error instead of prompting, so the runner reports a plain
        // failure, and only the error text tells that a password was wanted. Other errors pass on
        // unchanged.
        if (error.kind() == BrewError::Kind::failed && error.payload().contains(kDeniedByPolicy))
            throw BrewError::needsPassword(command);
        throw;
    }
}

} // namespace vellumtide::FlatpakService
