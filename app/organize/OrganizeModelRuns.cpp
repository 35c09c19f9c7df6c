/*
 * Carries out the model's work on disk: moving a batch of projects, undoing the newest run, moving
 * one rechecked project and relinking one lost history. These four operations do nothing while
 * m_isRunning is set; otherwise they raise it, work on a pool thread with copies of what they
 * need, and hand the result back to the model through applyOnNextTurn. An apply method then
 * updates the runs, the failure lines and the toasts. endOperation comes last and lowers the flag
 * after the refresh, except where an operation was refused before it changed anything and lowers
 * the flag itself.
 */
#include "organize/OrganizeModel.h"

#include "organize/OrganizeExecutor.h"
#include "organize/OrganizePaths.h"
#include "organize/OrganizePlanner.h"
#include "organize/ProjectMover.h"
#include "services/ToastCenter.h"
#include "widgets/AsyncSteps.h"
#include "widgets/NextTurn.h"

#include "base/Error.h"

#include <QtConcurrent>

#include <algorithm>

namespace mossgate {

using namespace vellumtide;

struct OrganizeModel::RunResult {
    OrganizeExecutor::Outcome outcome;
};

struct OrganizeModel::UndoResult {
    OrganizeExecutor::UndoOutcome outcome;
    QStringList stillEmpty; // of the folders the run left empty that stayed, those still empty after it
};

struct OrganizeModel::RelinkResult {
    std::optional<QString> refusal; // nothing changed
    OrganizeRun run;
    std::optional<QString> journalError;
};

namespace {

// Turns a failed save into a value instead of an exception. It is used after the relink has
// already happened, when a journal error must be reported beside the result and not mistaken for a
// relink that failed. Only Error is caught here.
std::optional<QString> trySave(const OrganizeJournal& journal, const OrganizeRun& run)
{
    try {
        journal.put(run);
        return std::nullopt;
    } catch (const Error& error) {
        return error.message();
    }
}

// The relink is journaled, marked unfinished, before it rewrites anything, as the executor journals a
// move before its rename; a save that fails refuses it.
template <typename RelinkResult>
RelinkResult relinkJournaled(const QString& missingPath, const QString& newPath,
    const AgentRelinker& relinker, const OrganizeJournal& journal)
{
    RelinkResult result;
    // The run gets its id once, here, so both saves below put the same run into the journal. It
    // has no moves until the hook supplies the record.
    result.run = { QUuid::createUuid(), QDateTime::currentDateTimeUtc(), {}, {}, std::nullopt };
    ProjectMover::Hooks hooks;
    // Throwing from this hook is how a failed save stops the relink: the error ends up in the
    // catch around ProjectMover::relink and becomes the refusal, with the prefix telling the user
    // that nothing was changed.
    hooks.beforeRename = [&](const MoveRecord& record) {
        result.run.moves = { record };
        try {
            journal.put(result.run);
        } catch (const Error& error) {
            throw Error(QStringLiteral("Nothing was relinked: ") + error.message());
        }
    };
    try {
        // The finished record replaces the provisional one the hook stored.
        result.run.moves = { ProjectMover::relink(missingPath, newPath, relinker, hooks) };
    } catch (const Error& error) {
        // On a refusal, run may hold no move or only the provisional record, so a caller must look
        // at refusal before it reads run.
        result.refusal = error.message();
        return result;
    }
    // The second save puts the finished record in place. The relink stands even if this save
    // fails, so the error is passed on separately and refusal stays empty.
    result.journalError = trySave(journal, result.run);
    return result;
}

} // namespace

// Pairs each project's present path with its planned destination and asks the relinker on a pool
// thread. It leaves m_isRunning alone, and the lambda holds its own copies, so the worker doesn't
// read the model.
QFuture<RelinkReport> OrganizeModel::relinkPreview(const QList<OrganizeEntry>& entries) const
{
    QList<AgentRelinker::PathChange> changes;
    for (const OrganizeEntry& entry : entries)
        changes.append({ entry.candidate.path, entry.destination() });
    return QtConcurrent::run([changes, relinker = m_relinker] { return relinker->previewRelinks(changes); });
}

QFuture<void> OrganizeModel::organize(const QList<OrganizeEntry>& entries)
{
    if (entries.isEmpty() || m_isRunning) return AsyncSteps::done();
    // The flag goes up before any work starts, so a second call is turned away. runEntries relies
    // on it being up and sees to it that it comes down.
    assign(m_isRunning, true);
    return runEntries(entries);
}

// Shared by organize and move. The caller must have raised m_isRunning already; the last step
// here, endOperation, lowers it.
QFuture<void> OrganizeModel::runEntries(const QList<OrganizeEntry>& entries)
{
    OrganizeExecutor::Setup setup;
    setup.journal = m_journal;
    setup.home = m_home;
    setup.trashEmptiedFolders = m_trashEmptySourceFolders;
    setup.protectedFolders = protectedFolders();
    setup.workingProcesses = m_workingProcesses;
    setup.progress = progressReceiver();
    // Progress is shown before the executor reports anything. The total counts only entries that
    // are ready: five entries with two blocked start at 0 of 3.
    assign(m_runProgress,
        std::optional(OrganizeExecutor::Progress { 0,
            std::count_if(entries.begin(), entries.end(),
                [](const OrganizeEntry& entry) { return entry.status.isReady(); }),
            {}, std::nullopt }));
    // The work starts now, not when the sequence reaches its first step. Everything is captured by
    // value, because the entries belong to the caller.
    const auto work = QtConcurrent::run([entries, setup, relinker = m_relinker] {
        return RunResult { OrganizeExecutor::execute(entries, *relinker, setup) };
    });
    return AsyncSteps::sequence(this,
        { [this, work] {
             return applyOnNextTurn(work, this, [this](const RunResult& result) { applyRun(result); });
         },
            [this] { return endOperation(); } });
}

void OrganizeModel::applyRun(const RunResult& result)
{
    assign(m_runProgress, {});
    const OrganizeRun& run = result.outcome.run;
    // A run that moved nothing is not kept, so undoLastRun never picks an empty one from here. New
    // runs go at the end, which is where undoLastRun looks.
    if (!run.moves.isEmpty()) assign(m_runs, m_runs + QList<OrganizeRun> { run });
    QStringList lines;
    for (const OrganizeExecutor::Failure& failure : result.outcome.failures)
        lines << failureLine(failure.source, failure.message);
    RelinkReport total;
    for (const MoveRecord& move : run.moves) {
        lines += move.relink.warnings;
        total.merge(move.relink);
    }
    if (result.outcome.journalError) lines << journalFailure(*result.outcome.journalError);
    // This replaces the lines of the operation before, and so clears them when this one has none.
    assign(m_failures, lines);
    if (run.moves.isEmpty() || !m_toasts) return;
    m_toasts->post(runToast(run.moves.size(), total), ToastCenter::Toast::Style::success);
    // A folder the move left empty that stays is said whole, on the notice bar, so that nothing reads as
    // taken that wasn't: a toast is cut at two lines.
    if (result.outcome.keptEmptyFolders.isEmpty()) return;
    // Kept under the run's id so that applyUndo can rebuild the notice's exact text and revise it.
    m_keptEmptyFolders.insert(run.id, result.outcome.keptEmptyFolders);
    m_toasts->postNotice(keptEmptyNotice(result.outcome.keptEmptyFolders));
}

// Builds one sentence per folder, joined by spaces. The same list gives the same text, which
// applyUndo needs to name the notice it revises; an empty list gives an empty string.
QString OrganizeModel::keptEmptyNotice(const QList<OrganizeExecutor::Failure>& folders) const
{
    QStringList kept;
    for (const OrganizeExecutor::Failure& folder : folders)
        kept << displayPath(folder.source) + QStringLiteral(" was left empty and stays: ") + folder.message
                + u'.';
    return kept.join(u' ');
}

QFuture<void> OrganizeModel::undoLastRun()
{
    if (m_runs.isEmpty() || m_isRunning) return AsyncSteps::done();
    assign(m_isRunning, true);
    // Runs are stored oldest first, so the last is the newest. It is copied, since the worker and
    // the later apply step both need it.
    const OrganizeRun run = m_runs.constLast();
    OrganizeExecutor::Setup setup;
    setup.journal = m_journal;
    setup.home = m_home;
    setup.workingProcesses = m_workingProcesses;
    const auto work
        = QtConcurrent::run([run, setup, relinker = m_relinker, kept = m_keptEmptyFolders.value(run.id)] {
              // The undo must come before the emptiness check: a folder that gets its project back
              // is no longer empty and has to drop out of the notice. A run with no kept folders
              // yields an empty list, and the loop does nothing.
              UndoResult result { OrganizeExecutor::undo(run, *relinker, setup), {} };
              for (const OrganizeExecutor::Failure& folder : kept)
                  if (OrganizeExecutor::isEffectivelyEmpty(folder.source)) result.stillEmpty << folder.source;
              return result;
          });
    return AsyncSteps::sequence(this,
        { [this, work, run] {
             return applyOnNextTurn(
                 work, this, [this, run](const UndoResult& result) { applyUndo(result, run); });
         },
            [this] { return endOperation(); } });
}

void OrganizeModel::applyUndo(const UndoResult& result, const OrganizeRun& run)
{
    const OrganizeExecutor::UndoOutcome& outcome = result.outcome;
    QList<OrganizeRun> runs = m_runs;
    // The run is looked up again by id, since the list is read afresh here. If it is gone, the
    // list stays as it is.
    const auto kept = std::find_if(
        runs.begin(), runs.end(), [&run](const OrganizeRun& candidate) { return candidate.id == run.id; });
    if (kept != runs.end()) {
        // What couldn't be reversed takes the run's old position, so the next undo finds it there.
        // With nothing remaining the whole run goes.
        if (outcome.remaining)
            *kept = *outcome.remaining;
        else
            runs.erase(kept);
    }
    assign(m_runs, runs);
    // A project back at its former place works with the environments made there again; one the journal
    // still holds stays where the move left it.
    auto broken = m_brokenEnvironments;
    const QList<MoveRecord> stillMoved = outcome.remaining ? outcome.remaining->moves : QList<MoveRecord> {};
    // Moves are matched by destination. If a run moved projects to A and B and only B remains, A's
    // environment note is removed and B's stays.
    for (const MoveRecord& move : run.moves)
        if (std::none_of(stillMoved.cbegin(), stillMoved.cend(),
                [&move](const MoveRecord& left) { return left.destination == move.destination; }))
            broken.remove(move.destination);
    assign(m_brokenEnvironments, broken);
    // The notice of the folders the run left empty says only what still holds: a project back in one of
    // them fills it again.
    if (const auto kept = m_keptEmptyFolders.constFind(run.id); kept != m_keptEmptyFolders.cend()) {
        QList<OrganizeExecutor::Failure> stillKept = *kept;
        stillKept.removeIf([&result](const OrganizeExecutor::Failure& folder) {
            return !result.stillEmpty.contains(folder.source);
        });
        // The old text must be built before the map changes below, because kept points into that
        // map.
        if (m_toasts) m_toasts->reviseNotice(keptEmptyNotice(*kept), keptEmptyNotice(stillKept));
        if (stillKept.isEmpty())
            m_keptEmptyFolders.remove(run.id);
        else
            m_keptEmptyFolders.insert(run.id, stillKept);
    }
    QStringList lines;
    for (const OrganizeExecutor::Failure& failure : outcome.failures)
        lines << failureLine(failure.source, failure.message);
    for (const OrganizeExecutor::HeldBack& held : outcome.heldBack)
        lines << heldBackLine(held);
    if (outcome.journalError) lines << journalFailure(*outcome.journalError);
    assign(m_failures, lines);
    // An undo that only left records for the next one says so in its lines, not as nothing reversed.
    const bool onlyHeldBack = outcome.moved + outcome.relinked == 0 && !outcome.heldBack.isEmpty();
    // Held-back records whose folder moved and has not come back are counted apart from the
    // others: three held back, one of them such a folder, are passed to the toast as 2 and 1.
    const auto foldersHeld = std::count_if(outcome.heldBack.begin(), outcome.heldBack.end(),
        [](const OrganizeExecutor::HeldBack& held) { return held.movedFolder && !held.folderBack; });
    if (m_toasts && !onlyHeldBack)
        m_toasts->post(
            undoToast(outcome.moved, outcome.relinked, outcome.heldBack.size() - foldersHeld, foldersHeld),
            ToastCenter::Toast::Style::info);
}

// Moves one project after checking it again against a fresh list of working processes, since the
// entry's status may be out of date by now.
QFuture<void> OrganizeModel::move(const OrganizeEntry& entry)
{
    if (m_isRunning) return AsyncSteps::done();
    assign(m_isRunning, true);
    const auto listing = QtConcurrent::run([listing = m_workingProcesses] { return listing(); });
    // A slot shared by the two steps: the first puts the move's future in it, the second returns
    // it so the sequence waits for the move. It starts out finished, so a blocked entry ends the
    // sequence at once.
    auto run = std::make_shared<QFuture<void>>(AsyncSteps::done());
    return AsyncSteps::sequence(this,
        { [this, listing, entry, run] {
             return applyOnNextTurn(listing, this,
                 [this, entry, run](const std::optional<ProcessLister::WorkingProcesses>& processes) {
                     assign(m_processes, processes);
                     const OrganizeEntry rechecked
                         = OrganizePlanner::refreshStatuses({ entry }, m_processes, m_shell).constFirst();
                     if (rechecked.status.isReady()) {
                         if (selectAfterMove) selectAfterMove(rechecked.destination());
                         *run = runEntries({ rechecked });
                         return;
                     }
                     assign(m_failures,
                         QStringList { rechecked.candidate.name() + QStringLiteral(" cannot move: ")
                             + reason(rechecked.status) + u'.' });
                     // Nothing was moved, so endOperation won't run and the flag must come down
                     // here.
                     assign(m_isRunning, false);
                 });
         },
            [run] { return *run; } });
}

QFuture<void> OrganizeModel::relink(const QString& missingPath, const QString& newPath)
{
    if (m_isRunning) return AsyncSteps::done();
    assign(m_isRunning, true);
    const auto work = QtConcurrent::run([missingPath, newPath, relinker = m_relinker, journal = m_journal] {
        return relinkJournaled<RelinkResult>(missingPath, newPath, *relinker, journal);
    });
    // Works like the slot in move: it stays finished after a refusal and holds the refresh after a
    // successful relink.
    auto refreshed = std::make_shared<QFuture<void>>(AsyncSteps::done());
    return AsyncSteps::sequence(this,
        { [this, work, missingPath, newPath, refreshed] {
             return applyOnNextTurn(work, this, [=, this](const RelinkResult& result) {
                 applyRelink(result, missingPath, newPath);
                 if (result.refusal)
                     assign(m_isRunning, false);
                 else
                     *refreshed = endOperation();
             });
         },
            [refreshed] { return *refreshed; } });
}

void OrganizeModel::applyRelink(
    const RelinkResult& result, const QString& missingPath, const QString& newPath)
{
    // This return has to come first, because a refused run may have no move and constFirst below
    // needs one.
    if (result.refusal) {
        assign(m_failures, QStringList { *result.refusal });
        return;
    }
    // A relink is kept as a run with a single move, so Undo Last Run can reverse it too.
    assign(m_runs, m_runs + QList<OrganizeRun> { result.run });
    const MoveRecord& record = result.run.moves.constFirst();
    QStringList lines = record.relink.warnings;
    if (result.journalError) lines << journalFailure(*result.journalError);
    assign(m_failures, lines);
    // The orphan leaves the list now, without waiting for the refresh that endOperation starts.
    QList<OrphanedHistory> orphans = m_orphans;
    orphans.removeIf(
        [&missingPath](const OrphanedHistory& orphan) { return orphan.missingPath == missingPath; });
    assign(m_orphans, orphans);
    if (m_toasts)
        m_toasts->post(OrganizePaths::lastComponent(missingPath) + QStringLiteral(": ")
                + relinkSummary(record.relink) + QStringLiteral(", now at ") + displayPath(newPath) + u'.',
            ToastCenter::Toast::Style::success);
}

// Refreshes first and lowers the flag second, so no new operation can start while the lists still
// describe the disk as it was before this one.
QFuture<void> OrganizeModel::endOperation()
{
    return AsyncSteps::sequence(this,
        { [this] { return afterFilesystemChange(); },
            [this] {
                assign(m_isRunning, false);
                return AsyncSteps::done();
            } });
}

} // namespace mossgate
