#pragma once

#include "base/UserDefaults.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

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

// What carrying the folder over from an earlier place came to at one start.
struct Migration {
    // Every store the earlier folder holds is in the current folder now, copied at this start: the
    // words that name the earlier folder and say it may be removed. Given once; later starts say nothing.
    std::optional<QString> notice;
    // What could not be copied and why, where the earlier folder is, and that the copy is tried again
    // at the next start.
    std::optional<QString> failure;
    bool operator==(const Migration&) const = default;
};

// Fills the current folder from the first earlier folder that exists (a link to a folder is followed and
// its contents copied), store by store: each entry of the earlier folder that the current folder lacks is
// copied in whole (links inside as links) under a hidden name and renamed into place only when complete,
// never over a store already there; a file store is placed under its update lock
// (StoredFile::lockForUpdate), so that no writer of it loses a change. The earlier folder stays. Once
// every store is over, a note in the current folder says so and later starts leave both folders alone;
// until then each start tries again. Two programs starting at once fill it one after the other.
Migration migrateFolder(const QString& home);

// When the application's defaults domain holds no key and the earlier domain holds some, copies the
// earlier domain's every key into it and returns true; the earlier domain stays. Otherwise false.
bool migrateDefaults();

} // namespace AppSupport

} // namespace vellumtide
