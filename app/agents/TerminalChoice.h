#pragma once

#include "base/ToolPaths.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mossgate {

// Which terminal opens a new window for a launcher script on a freedesktop system, and the words each
// one wants before the program it runs.
namespace TerminalChoice {

using Finder = std::function<std::optional<QString>(vellumtide::ToolPaths::Tool)>;

// The command line (program first) that runs `script` in a new terminal window: the desktop's chosen
// terminal (xdg-terminal-exec, then the system's x-terminal-emulator), then the user's $TERMINAL (a path,
// or a name looked up on PATH as the user's shell would), then the common terminals in a fixed order.
// The script is always the last element. None when no terminal is installed.
std::optional<QStringList> command(const QString& script, const QProcessEnvironment& environment,
    const Finder& find = vellumtide::ToolPaths::find);

} // namespace TerminalChoice

} // namespace mossgate
