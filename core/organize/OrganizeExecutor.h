#pragma once

#include "agents/AgentRelinker.h"
#include "organize/OrganizeEntry.h"
#include "organize/OrganizeJournal.h"
#include "organize/OrganizeRun.h"
#include "organize/ProcessLister.h"
#include "organize/ProjectMover.h"
#include "trash/TrashService.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vellumtide {

// Carries out a plan and takes a run back. The run is journaled move by move: it is put in the journal
// with the record marked unfinished before each rename, and again once its relink is done, so a
// crash at any point leaves a record that undo can follow. No saved record, no move.
namespace OrganizeExecutor {

struct Failure {
    QString source;
    QString message;
    bool operator==(const Failure&) const = default;
};

struct Outcome {
    OrganizeRun run;
    QList<Failure> failures; // in entry order
    // With the trash flag: the sources' former parents the run left empty that stay, each with why ("it is
    // your Downloads folder"), in path order.
    QList<Failure> keptEmptyFolders;
    std::optional<QString> journalError; // the last save that failed after a move, if any
};

// How far a run has got: sent after each project it set out to move, moved or not.
struct Progress {
    qsizetype done = 0;
    qsizetype total = 0; // the ready entries
    QString source;
    std::optional<QString> movedTo; // where the project now lives; nothing when it did not move
    bool operator==(const Progress&) const = default;
};

// What a run needs besides its entries.
struct Setup {
    OrganizeJournal journal;
    QString home;
    bool trashEmptiedFolders = false;
    QSet<QString> protectedFolders; // never sent to the Trash
    TrashService::Steps door; // the Trash's steps for the emptied folders
    std::function<std::optional<ProcessLister::WorkingProcesses>()> workingProcesses
        = [] { return ProcessLister::workingProcesses(); };
    ProjectMover::Hooks hooks; // called after the executor's own journaling
    std::function<void(const Progress&)> progress; // called on the run's thread
};

// Moves every ready entry, in plan order; one failure never stops the others. When the process list
// can't be taken, nothing moves and every ready entry fails. With the trash flag, the sources' former
// parents that are left empty (".DS_Store" aside) and not protected go to the Trash; those that stay are
// named with why. A run without moves leaves the journal as it was.
Outcome execute(const QList<OrganizeEntry>& entries, const AgentRelinker& relinker, const Setup& setup);

// A record an undo could not finish: its folder stayed (a program works in it) or its agent records still
// name the destination (an agent at work, Codex busy, a failed write). It stays in the journal until an
// undo finishes it.
struct HeldBack {
    QString source;
    QString destination;
    bool movedFolder = false; // false for a relink-only record
    bool folderBack = false; // the folder is back at the source
    AgentRelinker::HeldBack why;
    bool operator==(const HeldBack&) const = default;
};

struct UndoOutcome {
    QList<Failure> failures;
    qsizetype moved = 0; // folders this undo put back at their sources, held back records' included
    // Histories pointed back where this undo moved no folder: relink-only records, and records whose
    // folder an earlier undo put back
    qsizetype relinked = 0;
    QList<HeldBack> heldBack; // newest first
    std::optional<OrganizeRun> remaining; // what the journal still holds of the run; nothing once it is gone
    std::optional<QString> journalError; // the last save that failed
};

// Takes the run's moves back, newest first, journaling step by step (the journal's other runs stay as
// they are): each record is saved marked undoing before anything of it moves back, and leaves the journal
// once done or failed, its relink backup with it; the run goes with its last record. A record held back
// (a program working in its folder, an agent at work, Codex busy, a failed write) stays in the journal
// with its backup, and the next undo does what is left of it; so does a failed one whose folder is still
// where the move put it, with nothing at its source (a rename the drive failed). A save that fails before a
// record stops the undo there ("Nothing was put back: <reason>"), that record and the ones before it kept. A
// record whose paths aren't absolute, normalised and inside `setup.home` (created folders above its
// destination) is refused. The processes working in folders are listed once for the whole undo
// (`setup.workingProcesses`) when it moves folders back. `setup.hooks.afterRename` is called once a folder is
// back. Trashed folders stay in the Trash.
UndoOutcome undo(const OrganizeRun& run, const AgentRelinker& relinker, const Setup& setup);

// What runs cut short by a crash left: how many projects they set out to move, how many of them moved.
struct Interruption {
    qint64 planned = 0;
    qsizetype moved = 0;
    bool operator==(const Interruption&) const = default;
};

// Settles the runs a crash cut short (those still holding `plannedMoves`), as loaded from the journal:
// records whose folder never left its source go, with the folders they created while those are empty;
// a run left without records goes. Nothing when no run was cut; the caller saves the journal.
std::optional<Interruption> settleInterrupted(QList<OrganizeRun>& runs);

// No entries, or only ".DS_Store"; a folder that can't be listed is not empty.
bool isEffectivelyEmpty(const QString& folder);

} // namespace OrganizeExecutor

} // namespace vellumtide
