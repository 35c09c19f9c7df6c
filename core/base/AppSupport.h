#pragma once

#include "base/RecordMerge.h"
#include "base/UserDefaults.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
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
    // Every entry of the earlier folder has been carried into the current folder and read back there:
    // the words that name both folders and say whether the earlier one may go (only when nothing in it
    // had to be kept beside a different file of the same name). Given at every start until
    // dismissNotice.
    std::optional<QString> notice;
    // What could not be carried over and why, where the earlier folder is, what the window lacks until
    // then, and that the copy is tried again at the next start.
    std::optional<QString> failure;
    bool operator==(const Migration&) const = default;
};

// A store of the folder whose records the current folder may hold some of already (a store the window
// made while the earlier one was not yet carried over): merged record by record, never one kept for the
// other.
struct MergedStore {
    QString fileName; // "archive-catalog.json"
    QString contents; // what the window lacks while the store is not carried over: "archived projects"
    // The records of the store file `otherFile` against the store at `file`, as RecordMerge tells it;
    // throws StoredFile::WriteError or Error when the store can't be written.
    std::function<RecordMerge::Outcome(const QString& otherFile, const QString& file, RecordMerge::Mode mode)>
        merge;
};

// Fills the current folder from the first earlier folder that exists (a link to a folder is followed and
// its contents carried), entry by entry, never over anything: an entry the current folder lacks is copied
// in whole (links inside as links) under a hidden name and renamed into place only when complete; a
// folder both hold is filled file by file; a store of `stores` both hold is merged (its records from both,
// through the store's own locked update); an identical file is left as it is; and anything else that
// differs from what stands at its name is carried beside it ("<name>.from-earlier-folder"), both kept.
// A store is placed under its update lock (StoredFile::lockForUpdate), so that no writer of it loses a
// change. Each entry is read back once carried and is not carried again at later starts (what the window
// changed since stays changed); the earlier folder stays. Once every entry is over, a note in the current
// folder says so and keeps the notice until it is dismissed; until then each start tries again. Two
// programs starting at once fill it one after the other.
Migration migrateFolder(const QString& home, const QList<MergedStore>& stores = {});

// The user has read the notice of the finished carry-over to the folder of `home`: later starts don't
// give it again. Throws StoredFile::WriteError when the note can't be written.
void dismissNotice(const QString& home);

// When the application's defaults domain holds no key and the earlier domain holds some, copies the
// earlier domain's every key into it and returns true; the earlier domain stays. Otherwise false.
bool migrateDefaults();

} // namespace AppSupport

} // namespace vellumtide
