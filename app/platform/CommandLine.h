#pragma once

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
// pass through to the application.
Request parse(const QStringList& arguments, const QString& versionText);

} // namespace CommandLine

} // namespace mossgate
