#pragma once

#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// Finds an installed application by its bundle identifier, standing in for the workspace's
// lookup: application bundles are recognised by their Contents/Info.plist, and on freedesktop
// systems the desktop entries of the applications that play the same role are found too.
namespace ApplicationLookup {

struct SearchRoots {
    QStringList bundleFolders; // folders whose "*.app" children are read, in order
    QStringList desktopEntryFolders; // "applications" folders, highest precedence first

    bool operator==(const SearchRoots&) const = default;
};

// The Applications folders (system, utilities, the home folder's, core services), and
// $XDG_DATA_HOME/applications followed by each $XDG_DATA_DIRS entry's applications folder.
SearchRoots standardRoots();

// The path of the application bundle whose CFBundleIdentifier equals the identifier (compared
// without regard to case), else the path of the first launchable desktop entry among those that
// stand for it. A desktop entry found first in a folder of higher precedence masks the same file
// further down, even when it is hidden. None when nothing is installed.
std::optional<QString> applicationPath(const QString& bundleIdentifier, const SearchRoots& roots);

// The path of the desktop entry with this desktop-file id ("org.gnome.Nautilus.desktop") in the first of
// the "applications" folders that has one, when that entry is launchable; a hidden or broken entry
// masks the same id further down. None otherwise.
std::optional<QString> desktopEntryPath(const QString& desktopId, const QStringList& folders);

// The "applications" folders of the desktop entries of `home` under `environment`: $XDG_DATA_HOME's, then
// each $XDG_DATA_DIRS entry's, highest precedence first.
QStringList desktopEntryFolders(const QString& home, const QProcessEnvironment& environment);

// The names the applications of the desktop entries in `folders` (and their subfolders) go by: each
// entry's file name without ".desktop", its desktop-file id where it lies in a subfolder ("kde4-okular"
// for kde4/okular.desktop), and its StartupWMClass. Every entry counts, hidden or not shown ones too:
// an application that has an entry is installed.
QSet<QString> applicationNames(const QStringList& folders);

// The launchable desktop entries that open `mimeType` ("inode/directory", "x-scheme-handler/claude"),
// most preferred first and each once: the defaults of the mimeapps.list files in their order of
// precedence (desktop-specific lists first, per $XDG_CURRENT_DESKTOP), then the applications the MIME
// caches list; when none of those is installed, every entry whose MimeType names the type, so that an
// application whose cache was never rebuilt is found as the desktop's own lookup finds it. The folders
// are those of $HOME and the XDG variables of `environment`.
QStringList handlers(const QString& mimeType, const QProcessEnvironment& environment);

} // namespace ApplicationLookup

} // namespace vellumtide
