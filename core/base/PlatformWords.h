#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace vellumtide {

// The words a user-visible text uses where it names the computer, its system, its file manager or a
// shortcut of that file manager. Every such text takes them from here, so that it reads right on each
// platform: macOS keeps its own words, and no other system is ever called a Mac.
namespace PlatformWords {

enum class Platform { macOS, freedesktop };

#ifdef Q_OS_MACOS
inline constexpr Platform thisPlatform = Platform::macOS;
#else
inline constexpr Platform thisPlatform = Platform::freedesktop;
#endif

// "this Mac"; elsewhere "this computer".
QString thisComputer(Platform platform = thisPlatform);

// "your Mac"; elsewhere "your computer".
QString yourComputer(Platform platform = thisPlatform);

// Where the system keeps the passwords it saves: "the Keychain"; elsewhere "the keyring".
QString passwordStore(Platform platform = thisPlatform);

// The system as the subject inside a sentence: "macOS"; elsewhere "the system".
QString operatingSystem(Platform platform = thisPlatform);

// Where a user types a command, as a sentence names it: "Terminal"; elsewhere "a terminal", as each desktop
// brings a terminal of its own.
QString terminal(Platform platform = thisPlatform);

// The name of Apple's system on every platform, for the texts that say what runs only there.
QString appleSystem();

// The file manager's name: "Finder"; elsewhere the name of the default application for folders, read
// from its desktop entry each time, or "the file manager" when there is none.
QString fileManager(Platform platform = thisPlatform);

// The file manager's shortcut for typing a server's address: "Cmd+K"; elsewhere "Ctrl+L", which the
// common freedesktop file managers share.
QString serverAddressShortcut(Platform platform = thisPlatform);

// The Name of the desktop entry of the default application for folders ("inode/directory"): the
// first installed one of the defaults in the mimeapps.list files, read in their order of precedence
// (desktop-specific ones first, per $XDG_CURRENT_DESKTOP), else of the applications that the MIME
// caches list for folders. The folders are those of $HOME and the XDG variables of `environment`.
// None when no such application is installed or its entry has no name.
std::optional<QString> defaultFileManagerName(const QProcessEnvironment& environment);

} // namespace PlatformWords

} // namespace vellumtide
