#pragma once

#include "base/UserDefaults.h"

#include <QString>

namespace vellumtide {

// The application's own folder under the home folder, and the one-time carrying over of what the
// earlier edition kept (its folder and its user-defaults domain) while the current ones are missing.
namespace AppSupport {

inline constexpr const char* folderName = "Mossgate Dadov";
inline constexpr const char* bundleIdentifier = UserDefaults::currentIdentifier;
inline constexpr const char* legacyFolderName = "MacVellumtide";
inline constexpr const char* legacyBundleIdentifier = UserDefaults::earlierIdentifier;

// <home>/Library/Application Support/Mossgate Dadov, without a trailing '/'. Touches no disk.
QString folder(const QString& home);

// When nothing is at the current folder and the earlier folder exists, copies the earlier folder's whole
// tree (links as links) there and returns true; the earlier folder stays. Otherwise, and on any error,
// returns false and leaves no current folder behind: the copy is made in a hidden sibling and renamed
// into place only when complete, so a copy that failed or was cut short is made anew at the next start.
bool migrateFolder(const QString& home);

// When the application's defaults domain holds no key and the earlier domain holds some, copies the
// earlier domain's every key into it and returns true; the earlier domain stays. Otherwise false.
bool migrateDefaults();

} // namespace AppSupport

} // namespace vellumtide
