#pragma once

#include "apps/AppInventory.h"
#include "apps/InstalledApp.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace vellumtide {

// Where development environments keep their data under names of their own rather than their app's:
// JetBrains' IDEs in a folder per product and version (CLion2024.1) under a vendor folder of .config,
// .local/share and .cache, named by the installation's product-info.json; editors of the Visual Studio
// Code family in a hidden folder of the home (.vscode, with their extensions), named by the installation's
// resources/app/product.json. Each is found by what the installation itself says, and left-behind data only
// by these exact layouts.
namespace IdeData {

// The data folders the installation of a home app names, exact matches; nothing for other apps.
QList<AppInventory::DataMatch> ofInstallation(const InstalledApp& app, const QString& home);

// The folders of a JetBrains product's version under the vendor's folders, for an app known only by its
// names (no product-info.json to read: a Flatpak, an install without one): the product its names spell
// ("CLion", "jetbrains-idea-ce", "IntelliJ IDEA Community Edition"), at the version the app carries, exact
// where a certain name spells it; every version of it, possibly related, where the app carries none, and
// whatever only its other names spell.
QList<AppInventory::DataMatch> ofNames(const AppDataNames& names, const QString& home);

// Whether a folder of the data folders is a vendor's, shared by its products ("JetBrains"): never one
// app's whole.
bool isVendorFolderName(const QString& name);

// The data of IDEs and editors that are no longer installed, grouped by "JetBrains/<Product><version>" or
// by the editor's folder name (".vscode"). A version counts as installed where a product-info.json that
// names it lies in one of the places IDEs are installed to (the home apps' folders, /opt, /usr/local,
// /snap, the home folder and its install roots, JetBrains Toolbox's apps, and every desktop entry's
// program's folders); an editor's folder, where an app names it or the system knows a program of its
// family. Never a link, nor a folder that holds a project, a repository or an extension the editor did not
// install.
QMap<QString, QList<AppInventory::DataMatch>> leftBehind(
    const QString& home, const QList<InstalledApp>& apps, const AppInventory::InstalledNames& installed);

// Whether `path` is an editor's folder of the family directly in the home folder (".vscode", links
// resolved for the folder it lies in): the only place outside the data folders where app data is removed.
bool isEditorFolderOf(const QString& path, const QString& home);

// What an editor's data folder holds by its layout: the user's work where one of its extensions is a
// repository or was not installed by the editor (it has no .vsixmanifest: an extension being written);
// none for a folder that is not such an editor's.
std::optional<AppDataItem::Content> editorFolderContent(const QString& folder);

} // namespace IdeData

} // namespace vellumtide
