#pragma once

#include "base/UserDefaults.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vellumtide {

// The application's own folder under the home folder, and the one-time carrying over of what was kept
// elsewhere before (an earlier place of the folder, the earlier edition's folder and user-defaults domain)
// while the current ones are missing.
namespace AppSupport {

inline constexpr const char* folderName = "Mossgate Dadov";
inline constexpr const char* dataFolderName = "mossgate-dadov";
inline constexpr const char* bundleIdentifier = UserDefaults::currentIdentifier;
inline constexpr const char* legacyFolderName = "MacVellumtide";
inline constexpr const char* legacyBundleIdentifier = UserDefaults::earlierIdentifier;

// The folder of `home`, without a trailing '/'; touches no disk. On macOS
// <home>/Library/Application Support/Mossgate Dadov. Elsewhere <data home>/mossgate-dadov, where the data
// home is $XDG_DATA_HOME (when absolute) for the home the environment names, and <home>/.local/share for
// any other home: the variable belongs to the account's own home, not to a home given in its place.
QString folder(const QString& home, const QProcessEnvironment& environment);
// The same under the process's environment.
QString folder(const QString& home);

// Where the folder was kept before, in the order they are looked at: elsewhere than macOS the
// macOS place first, then on every platform the earlier edition's folder.
QStringList earlierFolders(const QString& home);

// When nothing is at the current folder and one of the earlier folders exists, copies the first such
// folder's whole tree (links as links) there and returns true; the earlier folder stays. Otherwise, and on
// any error, returns false and leaves no current folder behind: the copy is made in a hidden sibling and
// renamed into place only when complete, so a copy that failed or was cut short is made anew at the next
// start. Two programs starting at once copy one after the other, and the second finds the folder there.
bool migrateFolder(const QString& home);

// When the application's defaults domain holds no key and the earlier domain holds some, copies the
// earlier domain's every key into it and returns true; the earlier domain stays. Otherwise false.
bool migrateDefaults();

} // namespace AppSupport

} // namespace vellumtide
