#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide::ToolPaths {

// Every outside program the application runs. Adding a program means adding it here and to the table.
enum class Tool {
    git,
    kill,
    sleep,
    ssh,
    sh,
    bash,
    tar,
    docker,
    brew,
    flatpak,
    xcrun,
    xcodebuild,
    ollama,
    hdiutil,
    xattr,
    open,
    gio,
    xdgOpen,
    xTerminalEmulator,
    xdgTerminalExec,
    gnomeTerminal,
    konsole,
    xfce4Terminal,
    kitty,
    alacritty,
    xterm,
    zsh,
    systemctl,
};

// The environment variable naming a folder whose executables replace the tools of the same name.
inline constexpr char toolsFolderVariable[] = "MOSSGATE_TOOLS_DIR";

// The tool's file name ("git", "xdg-open"): what its replacement in the tools folder is called.
QString name(Tool tool);

// The places where the tool may be, in the order they are tried: the replacement in the tools folder (when
// that variable is set and not empty), then the locations the application has always used, then this
// platform's own where it differs. "~/" entries are under the user's home folder. PATH is never searched.
QStringList candidates(Tool tool);

// The first candidate that is an executable regular file, or nothing when none is.
std::optional<QString> find(Tool tool);

// The first candidate that is an executable regular file; when none is, the first location the application
// has always used, so that running it fails with a launch error that names that path.
QString path(Tool tool);

} // namespace vellumtide::ToolPaths
