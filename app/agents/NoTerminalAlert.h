#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace mossgate {

// Tells the user that no terminal could run an agent's tool, and shows the command line to run by hand,
// with a button that copies it and closes the alert.
namespace NoTerminalAlert {

// Opens the alert over `parent`'s window (window-modal) and returns at once.
void show(QWidget* parent, const QString& commandLine);
// Shows the alert when a launch handed back the command line it could not run; a launch that went
// through (none) shows nothing.
void showIfUnlaunched(QWidget* parent, const std::optional<QString>& commandLine);

} // namespace NoTerminalAlert

} // namespace mossgate
