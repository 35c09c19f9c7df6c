#pragma once

#include "apps/BrewOutdatedItem.h"
#include "apps/BrewStreamingRunner.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vellumtide {

// Everything the application knows about brew: where it is, what it runs with which arguments,
// environment and time limit, and how its JSON reads. Every call has a runner of its own; calls keep
// no state and may overlap.
namespace BrewService {

using LineCallback = BrewStreamingRunner::LineCallback;

// One brew invocation.
struct Command {
    enum class Kind { update, outdated, info, uninstall, upgrade };

    Kind kind = Kind::update;
    QString name; // the cask token of an uninstall, the item's name of an upgrade
    bool cask = false; // an upgrade of a cask

    static Command update() { return { Kind::update, {}, false }; }
    static Command outdated() { return { Kind::outdated, {}, false }; }
    static Command info() { return { Kind::info, {}, false }; }
    static Command uninstall(const QString& token) { return { Kind::uninstall, token, true }; }
    static Command upgrade(const BrewOutdatedItem& item)
    {
        return { Kind::upgrade, item.name, item.kind == BrewOutdatedItem::Kind::cask };
    }

    bool operator==(const Command&) const = default;
};

// brew as ToolPaths finds it, looked up again at every call; none when it is not installed.
std::optional<QString> brewExecutable();

// The arguments, the executable not included. A name follows "--", so that brew never reads it as
// an option.
QStringList arguments(const Command& command);
// The base environment without SUDO_ASKPASS, with PATH starting at brew's folder, brew's hints, colours
// and questions off, and automatic updates off except for update itself.
QHash<QString, QString> environment(
    const QString& executable, const Command& command, const QHash<QString, QString>& base);
// The line offered for Terminal when brew wants a password.
QString terminalCommand(const Command& command);
double timeLimit(const Command& command);
bool collectsOutput(const Command& command);

// Whether brew would take the text as one formula or cask name: a letter or digit, then letters,
// digits and "@._+/-".
bool isValidName(const QString& name);

// Runs the command to its end (blocking; call it from a worker thread) and returns its collected
// standard output. `timeLimit` replaces the command's own. Throws BrewError (notInstalled; failed for
// a name brew must not be given, without running it; every failure of the runner) or
// CancellationError.
QByteArray run(const Command& command, const LineCallback& onLine, std::stop_token stop = {},
    std::optional<double> timeLimit = std::nullopt);

void update(const LineCallback& onLine, std::stop_token stop = {});
// Throws as run, and Error with the decoding text when the output is not the expected JSON.
QList<BrewOutdatedItem> outdated(std::stop_token stop = {});
void upgrade(const BrewOutdatedItem& item, const LineCallback& onLine, std::stop_token stop = {});
// Application file name ("Tool.app", as brew spells it) → cask token; empty on any failure.
QHash<QString, QString> installedCasks(std::stop_token stop = {});

// Formulae first, then casks. Throws Error when the JSON is not what `brew outdated --json=v2` prints.
QList<BrewOutdatedItem> parseOutdated(const QByteArray& json);
// Throws Error when the JSON is not what `brew info --json=v2 --installed --cask` prints.
QHash<QString, QString> parseInstalledCasks(const QByteArray& json);

// Whether brew's output asks for a password (any letter case).
bool needsPassword(const QString& text);
// The last 10 non-blank lines of `text`, trimmed; "brew exited with N" (the tool's name) when there
// are none.
QString failureText(const QString& text, int exitCode, const QString& toolName = QStringLiteral("brew"));

} // namespace BrewService

} // namespace vellumtide
