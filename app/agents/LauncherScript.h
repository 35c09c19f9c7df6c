#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace mossgate {

// The self-deleting shell scripts that run an agent's command-line tool in a new terminal window. They
// run as the user, so they are written only into a folder no one else can write to or swap out.
namespace LauncherScript {

// The script: a login shell, a line that deletes the script as soon as it runs, a change into `folder`
// that stops the script when the folder can't be entered, then `command` with no line break after it.
QString text(const QString& shell, const QString& folder, const QString& command);

// The login shell the script runs in: zsh where it is installed, else the user's own login shell when
// it is a POSIX shell that can read the script, else /bin/sh.
QString shell();
// The same choice from the found zsh and the user's login shell, whatever they are.
QString chooseShell(const std::optional<QString>& zsh, const QString& loginShell);

// The folder the scripts go to: MossgateLaunchers in $XDG_RUNTIME_DIR when that is an existing absolute
// folder, else MossgateLaunchers-<uid> in the temporary folder.
QString folder(const QProcessEnvironment& environment);

// Writes `text` into a new, uniquely named "<UUID>.command" file of mode 0700 in `folder`, which is
// created with mode 0700 when missing. Refuses (none) unless the folder is a real folder, not a link,
// owned by the user and closed to everyone else; the file is created exclusively, never through a link.
// Returns the script's path.
std::optional<QString> write(const QString& folder, const QString& text);

} // namespace LauncherScript

} // namespace mossgate
