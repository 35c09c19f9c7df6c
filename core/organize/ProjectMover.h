#pragma once

#include "agents/AgentRelinker.h"
#include "organize/MoveRecord.h"
#include "organize/ProcessLister.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vellumtide {

// Moves one project folder to a new place on the same volume, keeps the agents' history attached to it,
// and takes such a move back. A folder is only ever renamed, never copied, and nothing is ever replaced:
// a destination that appears after the checks makes the rename fail. Paths are compared as text. The
// rename goes through handles of the source's folder and the destination's nearest existing folder,
// opened again one name at a time without following a link and compared with what the checks saw: a
// folder replaced in between (by a link or another folder) fails the move with "<folder> was replaced
// after it was checked, so nothing was moved.", and so do the folders made on the way.
// Every operation throws ProjectMoverError, with the user's text, when it refuses or a step fails.
namespace ProjectMover {

// Points where a caller may act during a move; each gets the record as it will be journaled.
// `beforeRename` comes after the checks and before any folder is created; an exception from it ends the
// move with nothing changed, and is passed on.
struct Hooks {
    std::function<void(const MoveRecord&)> beforeRename;
    std::function<void(const MoveRecord&)> afterRename; // the folder has moved; the relink comes next
    // Something the user must hear of although the step went on: a worktree link git could not mend.
    std::function<void(const QString&)> notice;
};

// Checks, in order: the source is a folder (a link is followed) "<source> does not exist."; it is no link
// "<source> is a symbolic link."; nothing is at the destination "<destination> already exists."; the
// destination is not inside the source "Cannot move a folder into itself."; same volume "The destination
// is on another disk.".
void validate(const QString& source, const QString& destination);

// Moves `source` to `destination`, which must lie inside `projectsFolder`, unless a process in
// `processes` works inside it ("<who> is running inside <source>."). Creates missing parents, renames,
// mends git's links to the repository's linked worktrees (WorktreeLinks), relinks. Where git can't mend
// them the folder goes back and the move fails saying so (a folder that can't go back stays moved, and
// `notice` says so). The relink never fails the move: its problems are the report's warnings.
MoveRecord move(const QString& source, const QString& destination, const AgentRelinker& relinker,
    const ProcessLister::WorkingProcesses& processes, const QString& projectsFolder, const Hooks& hooks = {});

// What an undo of one record did.
struct Undone {
    bool folderBack = false; // the folder is back at the source, by this undo or the one it finishes
    bool movedBack = false; // this undo renamed the folder back
    // Set when the undo must be made again: a program works in the folder (nothing moved), or the relink
    // could not be taken back (an agent at work, Codex busy, a failed write). The record as the journal
    // keeps it, so that the next undo does what is left, and why.
    std::optional<MoveRecord> kept;
    std::optional<AgentRelinker::HeldBack> heldBack;
};

// Puts the record back: a relink-only record hands its report back to the relinker.
// A moved one needs the folder at the destination ("<destination> is no longer there.") and nothing at
// the source ("Something now exists at <source>."); while a process of `processes` works inside it
// ("<who> is running inside <destination>") or without a listing, it is held back, unmoved. It moves the
// folder back (then `afterRename` of `hooks` is called), mends git's worktree links again (what it can't
// mend goes to `notice`), undoes the relink and removes the folders the move created (only empty ones).
// An unfinished record (cut during its move) or an undoing one (cut during its undo) relinks the
// destination's records back to the source in full instead (AgentRelinker::attemptRelinkBack); when its
// folder is already at the source, an unfinished one never moved and only its created folders go, an undoing
// one was put back and only its relink is finished, as is the relink of a record whose relink was held back.
Undone undo(const MoveRecord& record, const AgentRelinker& relinker,
    const std::optional<ProcessLister::WorkingProcesses>& processes, const Hooks& hooks = {});

// A relink-only record for a folder moved outside the application: the old path must be gone ("<old>
// still exists; move it instead.") and the new one there ("<new> does not exist."). `beforeRename` of
// `hooks` gets the record, marked unfinished, after the checks and before the first rewrite; an exception
// from it ends the relink with nothing changed, and is passed on.
MoveRecord relink(
    const QString& from, const QString& to, const AgentRelinker& relinker, const Hooks& hooks = {});

// Whether the source and the destination's nearest existing folder lie on one mounted file system (same
// device and, where the kernel tells, same mount: a bind mount shares its device but can't be renamed
// across). False when either can't be read.
bool sameVolume(const QString& source, const QString& destination);

// `folder` and the folders above it that don't exist yet, outermost first; creates nothing.
QStringList createMissingParents(const QString& folder);

// Removes the folders innermost first with rmdir, so one that has gained content stays.
void removeCreatedFolders(const QStringList& folders);

} // namespace ProjectMover

} // namespace vellumtide
