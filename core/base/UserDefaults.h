#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace vellumtide {

namespace UserDefaults {

inline constexpr const char* currentIdentifier = "com.mossgate.dadov";
inline constexpr const char* earlierIdentifier = "com.vellumtide.MacVellumtide";

// Opens the user-defaults domain of a bundle identifier: the native preferences file on macOS,
// an INI file named after the identifier in the user's configuration folder elsewhere
// ($XDG_CONFIG_HOME, so tests point it at a temporary folder).
std::unique_ptr<QSettings> domain(const QString& identifier);

// The application's own domain.
std::unique_ptr<QSettings> standard();

// Writes what was set in `defaults` to its file. Throws StoredFile::WriteError in words ("Could not save
// the archive destinations. Nothing was changed.") when the file could not be written; `what` names the
// setting for the user.
void save(QSettings& defaults, const QString& what);

// Keeps the value under `key`, which did not decode, under "<key>.unreadable-<UTC time>" (with "-<n>" after
// it when another value holds that key) so that no later save loses it; a copy made earlier of the same
// value is reused. Returns the key it is kept under.
QString setAside(QSettings& defaults, const QString& key);

} // namespace UserDefaults

} // namespace vellumtide
