#pragma once

#include "apps/AppRemovalOutcome.h"
#include "apps/BrewService.h"
#include "apps/InstalledApp.h"
#include "trash/TrashOutcome.h"
#include "trash/TrashService.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vellumtide {

// Decides whether an installed application may be removed, which of its data starts ticked, and
// removes it: the bundle goes to the Trash, or brew uninstalls the cask that installed it, and only
// once the application is gone do the ticked data items follow it to the Trash. Nothing here throws;
// every problem becomes one line for the user. Only what the inventory found is ever moved, and
// nothing is deleted outright.
namespace AppRemover {

// Folders in which removable applications may lie, with their first-level subfolders, besides
// <home>/Applications.
inline QStringList defaultRoots()
{
    return { QStringLiteral("/Applications") };
}

// How the app goes: brew uninstalls what a cask installed, flatpak its applications, and everything else
// goes to the Trash.
AppRemovalOutcome::Method removalMethod(const InstalledApp& app);

// The kinds whose exact matches start ticked.
const QList<AppDataItem::Kind>& preselectedKinds();

// The text that forbids the removal, or none: an Apple application, a running one, or one outside
// the places it may be removed from (a bundle outside the Applications folders, a home application
// that is not a file or folder of the home folder as found, links resolved, or whose launchers
// lie elsewhere than <home>/.local/share/applications and the command folders, a Flatpak of an installation
// flatpak can't be told about), checked in that order.
std::optional<QString> refusal(
    const InstalledApp& app, const QString& home, bool isRunning, const QStringList& roots = defaultRoots());

// The folder that directly holds the bundle (links resolved) when the bundle lies directly in
// <home>/Applications, in a root, or in a first-level subfolder of a root; else none.
std::optional<QString> applicationFolder(
    const InstalledApp& app, const QString& home, const QStringList& roots = defaultRoots());

// The ids of the exact items of the preselected kinds, never one that is the user's repository or project.
// A launch agent counts only when its name is the identifier or continues it after a dot: one that merely
// shares the identifier's first letters ("com.x.apphelper" for "com.x.app") may be another product's.
QSet<QString> defaultSelection(const InstalledApp& app);

// Removes the application and then the ticked items (`items`, each of which must be one of the app's
// exact items inside <home>/Library or a data folder of the home). A home application's folder (or
// program alone), its links in the command folders (~/.local/bin, ~/bin), its launcher entries and Toolbox's
// scripts for it go to the Trash, each only when it is still the file that was there when the removal began,
// and only while the home's installations still find the application as it was found; a Flatpak is
// uninstalled by flatpak from its installation. `onLine` gets brew's or flatpak's output lines while an
// uninstall runs, on this thread. Everything goes through the Trash's `door`. Blocks; call it from a worker
// thread.
AppRemovalOutcome remove(const InstalledApp& app, const QList<AppDataItem>& items, const QString& home,
    bool isRunning, const BrewService::LineCallback& onLine, const QStringList& roots = defaultRoots(),
    std::stop_token stop = {}, const TrashService::Steps& door = {});

// Moves left-behind items to the Trash through its `door`; items outside <home>/Library and the home's data
// folders (the folders themselves included) are refused. Blocks.
TrashOutcome removeData(
    const QList<AppDataItem>& items, const QString& home, const TrashService::Steps& door = {});

// The line for a failed move of the item called `name`: a request to move it by hand when the system
// refused permission, else the system's description.
QString permissionMessage(const QString& name, const TrashService::MoveError& error);

} // namespace AppRemover

} // namespace vellumtide
