#pragma once

#include "apps/BrewStreamingRunner.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vellumtide {

// What the application asks of flatpak: the installed applications of every installation, and the
// uninstall of one. flatpak is found through ToolPaths; PATH is never searched.
namespace FlatpakService {

// One row of `flatpak list --app`.
struct ListedApp {
    QString application; // the application id, "org.example.Editor"
    QString name;
    std::optional<QString> version; // none when the application states none
    QString installation; // "user", "system", or the name of another system-wide installation

    bool operator==(const ListedApp&) const = default;
};

std::optional<QString> flatpakExecutable();

// The arguments of the list, the executable not included.
QStringList listArguments();

// The applications of every installation; none when flatpak is not installed or its list could not be
// read, so that a caller never takes an installed application's data for a leftover.
std::optional<QList<ListedApp>> installedApps(std::stop_token stop = {}, double timeLimit = 120);

// Reads the list's output: one line per application, its columns separated by tabs, as flatpak prints
// them when its output is not a terminal. Lines without a valid application id are skipped.
QList<ListedApp> parseList(const QByteArray& output);

// Whether the text can be a Flatpak application id: at least three dot-separated parts of letters,
// digits, '_' and '-', beginning with a letter or '_' (so never read as an option).
bool isValidIdentifier(const QString& text);

// The installation's option: "--user" or "--system"; none for any other installation.
std::optional<QString> installationOption(const QString& installation);

// `uninstall --noninteractive --user|--system -- <id>`.
QStringList uninstallArguments(const QString& application, const QString& installation);

// The line the user can run in a terminal, where flatpak can ask for the password itself.
QString terminalCommand(const QString& application, const QString& installation);

// Uninstalls the application from its installation (blocking; call it from a worker thread), its output
// lines going to `onLine`. Throws BrewError (needsPassword when the installation's policy asks for an
// administrator's password, which flatpak without a terminal can't ask for; failed otherwise, also for an
// id or installation it must not be given, without running it) or CancellationError.
void uninstall(const QString& application, const QString& installation,
    const BrewStreamingRunner::LineCallback& onLine, std::stop_token stop = {});

} // namespace FlatpakService

} // namespace vellumtide
