/*
 * Turns a Tool into a path by looking up its row in a fixed table, listing candidate paths and
 * taking the first that the file system reports as an executable regular file. candidates() builds
 * the list, find() tests it in order, and path() adds a fallback for when nothing passes. Results
 * are not remembered: each call reads the environment variable and the disk again, so a tool
 * installed while the program runs is found by the next call.
 */
#include "base/ToolPaths.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vellumtide::ToolPaths {

namespace {

struct Entry {
    Tool tool;
    QString name;
    // Must hold at least one location, because path() takes the first one without checking.
    QStringList locations;
};

// The locations the application has always used come first; a Debian location follows where it differs.
const std::vector<Entry>& table()
{
    // Built once, on the first call, and never changed afterwards, so the references that entry()
    // hands out stay valid between calls.
    static const std::vector<Entry> entries {
        Entry { Tool::git, "git", { "/usr/bin/git" } },
        Entry { Tool::kill, "kill", { "/bin/kill" } },
        Entry { Tool::sleep, "sleep", { "/bin/sleep" } },
        Entry { Tool::ssh, "ssh", { "/usr/bin/ssh" } },
        Entry { Tool::sh, "sh", { "/bin/sh" } },
        Entry { Tool::bash, "bash", { "/bin/bash" } },
        Entry { Tool::tar, "tar", { "/usr/bin/tar", "/bin/tar" } },
        Entry { Tool::docker, "docker",
            { "/usr/local/bin/docker", "/opt/homebrew/bin/docker",
                "/Applications/Docker.app/Contents/Resources/bin/docker", "~/.docker/bin/docker",
                "~/.orbstack/bin/docker", "/usr/bin/docker" } },
        Entry { Tool::brew, "brew",
            { "/opt/homebrew/bin/brew", "/usr/local/bin/brew", "/home/linuxbrew/.linuxbrew/bin/brew" } },
        Entry { Tool::flatpak, "flatpak", { "/usr/bin/flatpak" } },
        Entry { Tool::xcrun, "xcrun", { "/usr/bin/xcrun" } },
        Entry { Tool::xcodebuild, "xcodebuild", { "/usr/bin/xcodebuild" } },
        Entry { Tool::ollama, "ollama",
            { "/usr/local/bin/ollama", "/opt/homebrew/bin/ollama",
                "/Applications/Ollama.app/Contents/Resources/ollama", "/usr/bin/ollama" } },
        Entry { Tool::hdiutil, "hdiutil", { "/usr/bin/hdiutil" } },
        Entry { Tool::xattr, "xattr", { "/usr/bin/xattr" } },
        Entry { Tool::open, "open", { "/usr/bin/open" } },
        Entry { Tool::gio, "gio", { "/usr/bin/gio" } },
        Entry { Tool::xdgOpen, "xdg-open", { "/usr/bin/xdg-open" } },
        Entry { Tool::xTerminalEmulator, "x-terminal-emulator", { "/usr/bin/x-terminal-emulator" } },
        Entry { Tool::xdgTerminalExec, "xdg-terminal-exec", { "/usr/bin/xdg-terminal-exec" } },
        Entry { Tool::gnomeTerminal, "gnome-terminal", { "/usr/bin/gnome-terminal" } },
        Entry { Tool::konsole, "konsole", { "/usr/bin/konsole" } },
        Entry { Tool::xfce4Terminal, "xfce4-terminal", { "/usr/bin/xfce4-terminal" } },
        Entry { Tool::kitty, "kitty", { "/usr/bin/kitty" } },
        Entry { Tool::alacritty, "alacritty", { "/usr/bin/alacritty" } },
        Entry { Tool::xterm, "xterm", { "/usr/bin/xterm" } },
        Entry { Tool::zsh, "zsh", { "/bin/zsh", "/usr/bin/zsh" } },
        Entry { Tool::systemctl, "systemctl", { "/usr/bin/systemctl", "/bin/systemctl" } },
    };
    return entries;
}

const Entry& entry(Tool tool)
{
    for (const Entry& e : table())
        if (e.tool == tool) return e;
    // Reaching this point is undefined behaviour, not an error a caller can catch, so a new Tool
    // needs its row in the table before anything asks for it.
    Q_UNREACHABLE();
}

QString expanded(const QString& location)
{
    // Only the tilde is dropped and the slash stays: with the home folder /home/u,
    // "~/.docker/bin/docker" becomes "/home/u/.docker/bin/docker".
    if (location.startsWith(QLatin1String("~/"))) return QDir::homePath() + location.mid(1);
    return location;
}

bool isExecutableFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info { };
    // stat follows links, so a link to an executable counts. The regular-file test is needed
    // because a folder that may be searched passes X_OK too.
    return ::stat(encoded.constData(), &info) == 0 && S_ISREG(info.st_mode)
        && ::access(encoded.constData(), X_OK) == 0;
}

} // namespace

QString name(Tool tool)
{
    return entry(tool).name;
}

QStringList candidates(Tool tool)
{
    QStringList list;
    // The replacement is listed without being tested; where it is missing or not executable,
    // find() moves on to the table's locations.
    if (const QString folder = qEnvironmentVariable(toolsFolderVariable); !folder.isEmpty())
        list.append(QDir(folder).filePath(name(tool)));
    for (const QString& location : entry(tool).locations)
        list.append(expanded(location));
    return list;
}

std::optional<QString> find(Tool tool)
{
    for (const QString& candidate : candidates(tool))
        if (isExecutableFile(candidate)) return candidate;
    return std::nullopt;
}

QString path(Tool tool)
{
    // The argument of value_or is evaluated even when find() succeeds. The fallback comes from the
    // table, so it never names the tools folder.
    return find(tool).value_or(expanded(entry(tool).locations.first()));
}

} // namespace vellumtide::ToolPaths
