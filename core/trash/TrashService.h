#pragma once

#include "scan/FileIdentity.h"
#include "trash/TrashOutcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

namespace vellumtide {

// Everything the application removes from the disk goes to the user's Trash through here, one item at
// a time, and never anything whose real location lies outside the folder it belongs to.
namespace TrashService {

// Why the platform could not move an item to the Trash.
struct MoveError {
    int code = 0; // the errno value of the failed step; 0 when the platform gave none
    QString description; // the platform's own readable text
};

// What the caller has proved an item to be, beyond what every remover's rule proves (that the item is the
// tool's or the app's own). It decides which of the folders a user keeps by hand the item may be.
enum class Claim {
    // A tool's data, a cache's contents, a model, a package: never a project, never a folder right in the
    // home folder.
    toolData,
    // An installed app's folder, proved its own by its name and what it holds: may lie right in the home
    // folder (an app unpacked there).
    appFolder,
    // A folder found holding nothing: may lie right in the home folder.
    emptiedFolder,
    // The cleanup's item or a whole project: may be a project or lie in one; right in the home folder only
    // when it is a project.
    project,
};

// One item to move: its URL, and which file was there when the caller first looked at it (none when
// nothing was there then). Only that file ever moves.
struct Item {
    QString url;
    std::optional<FileIdentity> identity;
    // The name it takes in the Trash where the platform lets the caller choose (freedesktop: the info
    // file keeps where it came from, so it is still put back under its own name); its own when empty.
    QString nameInTrash {};
    Claim claim = Claim::toolData;
    // A folder the scan judged safe to pre-select by its look (a cleanup's catalog item): the door asks that
    // look again right before the move, and measures what goes.
    bool lookAgain = false;
};

// The item at `url` as it is now, for a caller whose look at it starts here (a folder the user just
// picked): make it before the checks that decide the item may go.
Item itemAt(const QString& url, Claim claim = Claim::toolData);

// The platform's move of the item at `path` (a link itself, never its target) to the Trash; the
// error when it failed. On Linux the freedesktop.org Trash: the home Trash for an item on its
// volume, the volume's own Trash for another one (never a copy across volumes). It follows no link
// in the item's folders, and refuses an item with a file system mounted at or inside it.
std::optional<MoveError> platformMoveToTrash(const QString& path);

#ifdef Q_OS_MACOS
using MoveToTrash = std::function<std::optional<MoveError>(const QString& path)>;
#else
// The last step of a move: renames `name` in the folder `fromFolder` to `newName` in the Trash's
// folder `toFolder`, never replacing anything there. 0 when it moved, else the errno value.
using RenameIntoTrash
    = std::function<int(int fromFolder, const char* name, int toFolder, const char* newName)>;
int renameIntoTrash(int fromFolder, const char* name, int toFolder, const char* newName);
#endif

// The file-system steps of a batch, replaceable so tests can inject refusals and races.
struct Steps {
    // Called with the caller's URL once an item has passed its checks, right before the checks are
    // made again and the item moves.
    std::function<void(const QString& url)> beforeMove;
    // Seconds the gathering of an item's files for the look for programs using it may go without a step
    // forward (FileUsers::Options::timeout): a bound for silence, never for the item's size.
    double usersTimeout = 10;
    // Seconds one reading of every process for a run of items may take.
    double readingTimeout = 10;
    // Called with each folder at or below an item right before the look for its users lists it, on that
    // look's own thread: a test's way to make one item slow, or stop answering.
    std::function<void(const QByteArray& folder)> usersListing = {};
    // The most items moved on one reading of every process: an item's files are gathered right before its
    // run, the processes read once for the run, and then its items move.
    int itemsPerReading = 32;
#ifdef Q_OS_MACOS
    MoveToTrash moveToTrash = platformMoveToTrash;
#else
    RenameIntoTrash rename = renameIntoTrash;
#endif
};

// Words a platform error for the user, in place of its own description.
using FailureMessage = std::function<QString(const MoveError&)>;

// Moves each item to the Trash, in the caller's order, unless its real location (links followed,
// compared as canonical paths) lies outside `within`: "Refused: resolves outside the scanned folder".
// Whoever asks, an item that is or holds the home folder, a user folder or the projects folder
// (`HomeMap`) stays, and so does a project or a folder right in the home folder unless the
// item's claim allows it, each with a line that says why ("Left alone: it is your Documents folder").
// An item whose URL names nothing (a dangling link included) fails with "No longer exists"; a failed
// move with the platform's description, or `failureMessage`'s text for it when one is given. A link
// is moved itself; its target stays. Every check is repeated right before the move, and the item is
// then reached by handle, its folders opened one by one without following a link, so a folder
// swapped in between is never moved in its place: a folder that became a link is refused, an item
// that is not the file its identity names (or has none) fails with "Not moved: the folder changed
// since the scan", and one with a file system mounted at or inside it fails with a line naming the
// mount. What landed in the Trash is compared with that identity once more: a file swapped in during
// the rename itself is put back and fails the same way. Of two nested URLs only the outer one moves;
// the inner one then fails with "No longer exists", whatever their order. An item a program uses (its
// working or root folder, an open or mapped file at or below it, by identity) stays, named with the
// program's name and id, and so does one for which that can't be told (a file system, or a folder in the
// item, that does not answer for `steps.usersTimeout` seconds, a folder that can't be read); an item still
// being read is waited for, however many files it holds. Who works inside is asked of a short run of items
// right before they move, never once for the whole batch. An item to look at again (`Item::lookAgain`) stays
// where the scan's look now finds what it holds back ("Not moved: it changed since the scan: holds a
// repository of its own at hotfix"), and is measured by the walk that looks, right before it moves
// (TrashOutcome::measured). The Trash's records of each run are written and made durable before its first
// item moves (and listed first, so that a batch cut short leaves none the next start can't remove:
// RecordsInProgress); an item that stays loses its record. Never throws; blocks while the file system works,
// so never call it on the main thread.
TrashOutcome trash(const QList<Item>& items, const QString& within, const FailureMessage& failureMessage = {},
    const Steps& steps = {});

// Removes the records (info files) that batches cut short (a kill, a crash) wrote for items that never
// arrived in the Trash, never one of a batch that still runs: for the program's start. How many it removed.
int removeRecordsWithoutItems(std::stop_token stop = {});

// Takes the empty folder last trashed from `path` back out of the home Trash to `path`, for a caller that
// trashed it and makes it again: the Trash then holds no stale copy. Only an empty folder comes back, and
// never over anything at `path`. Why it stays in the Trash, in words ("it is not in the Trash"), or
// nothing when it is back.
std::optional<QString> putBackEmptyFolder(const QString& path);

} // namespace TrashService

} // namespace vellumtide
