#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace mossgate {

namespace CommandLine {

// The element that follows the first element equal to `option` (whole text, case-sensitive),
// whatever it is, even another option. None when the option is absent or is the last element.
std::optional<QString> argumentValue(const QString& option, const QStringList& arguments);

// What a command line asks before any window exists: to start the application, or to print a text and
// leave with an exit code (0 for --help and --version, 2 for an option the application doesn't know).
struct Request {
    std::optional<int> exitCode; // none: start the application
    QString text; // for standard output when the exit code is 0, for standard error otherwise
};

// Reads `arguments` (the program's name first) without a display. Qt's own options (-platform, -style…)
// pass through to the application. A --scan-root that is no folder (relative to the working folder) is a
// mistake too: scanRootMistake.
Request parse(const QStringList& arguments, const QString& versionText);

// Exit code 2 and the sentence that names `folder` where it is missing or is no folder; else start.
Request scanRootMistake(const QString& folder);

// Whether the application may try to show its windows. Where windows go through a display server (not on
// macOS), it may not with neither DISPLAY nor WAYLAND_DISPLAY set and no platform or display named (by
// QT_QPA_PLATFORM or Qt's -platform and -display options): then exit code 1 and the one line that says so,
// where Qt would abort with a plugin message.
Request requireDisplay(const QStringList& arguments, const QProcessEnvironment& environment);

// Whether a socket is where a Wayland client connects: WAYLAND_DISPLAY (a path, or a name in
// XDG_RUNTIME_DIR), else wayland-0 in XDG_RUNTIME_DIR, as Qt's wayland platform looks.
bool waylandSocketListens(const QProcessEnvironment& environment);

// What the program says where the display it was given (by DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM, or
// Qt's -platform and -display options) can't be reached: exit code 1 and the one line that names it. A
// display variable that no platform QT_QPA_PLATFORM lists reads (DISPLAY beside "wayland") is not named.
Request unreachableDisplay(const QStringList& arguments, const QProcessEnvironment& environment);

// What the program says where Qt has no plugin for the platforms it was asked for (`names`, as Qt names
// them), given the plugins it does have (`installed`): exit code 1 and the one line that says what to
// install, or which platform to name instead.
Request missingPlatform(const QStringList& names, const QStringList& installed);

// What the program says where the plugins of the platforms `names` are installed but would not start.
Request unloadablePlatform(const QStringList& names);

// The platforms this Qt has plugins for, by the names QT_QPA_PLATFORM takes.
QStringList installedPlatforms();

// What the program says, before Qt starts, where QT_QPA_PLATFORM or -platform names a platform Qt has none
// of (a slip: "xbc", or " xcb" after "wayland; "), whatever else the list names: the missingPlatform line
// naming each such name. Nothing (start) where every name is one of Qt's.
Request unknownPlatform(
    const QStringList& arguments, const QProcessEnvironment& environment, const QStringList& installed);

// What the program says where Qt's platform failed as it started, for a reason only Qt can tell (`reason`,
// its own words: eglfs without a graphics device): exit code 1 and one line, in place of Qt's abort.
Request failedPlatform(
    const QStringList& arguments, const QProcessEnvironment& environment, const QString& reason);

} // namespace CommandLine

} // namespace mossgate
