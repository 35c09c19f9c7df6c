#include "organize/OrganizeExecutor.h"

#include "agents/AgentRelinker.h"
#include "base/Error.h"
#include "base/NormalizedPath.h"
#include "organize/OrganizeCandidates.h"
#include "organize/OrganizePaths.h"
#include "organize/ProjectMoverError.h"
#include "scan/HomeMap.h"
#include "trash/TrashService.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <dirent.h>

namespace vellumtide::OrganizeExecutor {

namespace {

using OrganizePaths::parentOf;

// Keeps the journal in step with a run while it moves: the run being made takes its place among the
// journal's runs.
class RunJournal {
public:
    RunJournal(const Setup& setup, qint64 plannedMoves)
        : m_setup(setup)
        , m_run { QUuid::createUuid(), QDateTime::currentDateTimeUtc(), {}, {}, plannedMoves }
    {
    }

    OrganizeRun& run() { return m_run; }
    std::optional<QString> lastError;

    // Before the rename: a failed save refuses the move.
    void begin(const MoveRecord& record)
    {
        m_run.moves.append(record);
        try {
            save();
        } catch (const Error& error) {
            m_run.moves.removeLast();
            throw ProjectMoverError(QStringLiteral("Nothing was moved: ") + error.message());
        }
    }

    void finish(const MoveRecord& record)
    {
        m_run.moves.last() = record;
        trySave();
    }

    // The rename was refused after the record was saved.
    void drop()
    {
        m_run.moves.removeLast();
        trySave();
    }

    void trySave()
    {
        try {
            save();
        } catch (const Error& error) {
            lastError = error.message();
        }
    }

private:
    void save() const { m_setup.journal.put(m_run); }

    const Setup& m_setup;
    OrganizeRun m_run;
};

void moveOne(const OrganizeEntry& entry, const AgentRelinker& relinker,
    const ProcessLister::WorkingProcesses& processes, const Setup& setup, RunJournal& journal,
    QList<Failure>& notices)
{
    const QString& source = entry.candidate.path;
    bool begun = false;
    ProjectMover::Hooks hooks;
    hooks.beforeRename = [&](const MoveRecord& record) {
        journal.begin(record);
        begun = true;
        if (setup.hooks.beforeRename) setup.hooks.beforeRename(record);
    };
    hooks.afterRename = [&](const MoveRecord& record) {
        begun = false;
        if (setup.hooks.afterRename) setup.hooks.afterRename(record);
    };
    hooks.notice = [&](const QString& notice) { notices.append({ source, notice }); };
    try {
        journal.finish(ProjectMover::move(
            source, entry.destination(), relinker, processes, entry.destinationRoot, hooks));
    } catch (...) {
        if (begun) journal.drop();
        throw;
    }
}

// The words for a folder the caller keeps: the user's own folders by name, others as kept.
QString keptBecause(const QString& folder, const QString& home)
{
    return HomeMap::current(home).takenBy(folder).value_or(QStringLiteral("it is a folder Organize keeps"));
}

QList<Failure> trashEmptiedParents(const Setup& setup, OrganizeRun& run)
{
    QStringList parents;
    for (const MoveRecord& move : run.moves)
        parents.append(parentOf(move.source));
    parents.removeDuplicates();
    std::sort(parents.begin(), parents.end());
    QSet<QString> protectedFolders;
    for (const QString& folder : setup.protectedFolders)
        protectedFolders.insert(normalizedPath(folder));
    QList<Failure> kept;
    for (const QString& parent : parents) {
        const TrashService::Item folder
            = TrashService::itemAt(parent, TrashService::Claim::emptiedFolder); // the one found empty
        if (!isEffectivelyEmpty(parent)) continue;
        if (protectedFolders.contains(normalizedPath(parent))) {
            kept.append({ parent, keptBecause(parent, setup.home) });
            continue;
        }
        const TrashOutcome trashed = TrashService::trash({ folder }, parentOf(parent), {}, setup.door);
        if (trashed.failures.isEmpty())
            run.trashedEmptyFolders.append(parent);
        else
            kept.append({ parent, trashed.failures.constFirst().message });
    }
    return kept;
}

bool isTrustedPath(const QString& path, const QString& home)
{
    return path.startsWith(u'/') && normalizedPath(path) == path && path.startsWith(home + u'/');
}

// Undo follows what the journal says, so a record edited on disk must not lead it outside the home
// folder or remove folders that aren't above the destination.
bool isTrusted(const MoveRecord& record, const QString& home)
{
    if (!isTrustedPath(record.source, home) || !isTrustedPath(record.destination, home)) return false;
    QString outer = home;
    for (const QString& folder : record.createdFolders) {
        if (!isTrustedPath(folder, home) || !folder.startsWith(outer + u'/')
            || !record.destination.startsWith(folder + u'/'))
            return false;
        outer = folder;
    }
    return true;
}

// Takes the run's emptied folders out of the Trash again, outermost first, so that the moves back find
// them in place; the ones still in the Trash stay in the run. A folder the journal names outside the home
// folder is left alone.
void putBackEmptiedFolders(OrganizeRun& run, const QString& home, QList<Failure>& failures)
{
    QStringList folders = run.trashedEmptyFolders;
    std::sort(folders.begin(), folders.end());
    for (const QString& folder : folders) {
        if (!isTrustedPath(folder, home) || OrganizePaths::entryExists(folder)) continue;
        if (const std::optional<QString> why = TrashService::putBackEmptyFolder(folder)) {
            failures.append({ folder,
                QStringLiteral(
                    "the emptied folder could not come back from the Trash (%1), so it is made anew")
                    .arg(*why) });
            continue;
        }
        run.trashedEmptyFolders.removeOne(folder);
    }
}

} // namespace

Outcome execute(const QList<OrganizeEntry>& entries, const AgentRelinker& relinker, const Setup& setup)
{
    RunJournal journal(setup, std::count_if(entries.begin(), entries.end(), [](const OrganizeEntry& e) {
        return e.status.isReady();
    }));
    Outcome outcome;
    const auto processes = setup.workingProcesses();
    // Whoever planned the entries, a folder the map gives to the user, a store or another program stays.
    const HomeMap map = HomeMap::current(setup.home);
    Progress progress { 0, *journal.run().plannedMoves, {}, std::nullopt };
    for (const OrganizeEntry& entry : entries) {
        if (!entry.status.isReady()) continue;
        const QString& source = entry.candidate.path;
        progress.source = source;
        progress.movedTo.reset();
        if (const std::optional<QString> claimed = OrganizeCandidates::claimedElsewhere(map, source)) {
            outcome.failures.append(
                { source, source + QStringLiteral(" was not moved: ") + *claimed + u'.' });
        } else if (!processes) {
            outcome.failures.append({ source,
                QStringLiteral("Could not check whether a program is working inside ") + source
                    + QStringLiteral(", so it was not moved.") });
        } else {
            try {
                moveOne(entry, relinker, *processes, setup, journal, outcome.failures);
                progress.movedTo = entry.destination();
            } catch (const Error& error) {
                outcome.failures.append({ source, error.message() });
            }
        }
        ++progress.done;
        if (setup.progress) setup.progress(progress);
    }
    OrganizeRun& run = journal.run();
    if (setup.trashEmptiedFolders) outcome.keptEmptyFolders = trashEmptiedParents(setup, run);
    run.date = QDateTime::currentDateTimeUtc();
    run.plannedMoves.reset();
    if (!run.moves.isEmpty()) journal.trySave();
    outcome.run = run;
    outcome.journalError = journal.lastError;
    return outcome;
}

UndoOutcome undo(const OrganizeRun& run, const AgentRelinker& relinker, const Setup& setup)
{
    const QString normalizedHome = normalizedPath(setup.home);
    UndoOutcome outcome { {}, 0, 0, {}, run, std::nullopt };
    OrganizeRun& left = *outcome.remaining;
    const auto save = [&] { setup.journal.put(left); };
    const bool movesFolders = std::any_of(
        left.moves.cbegin(), left.moves.cend(), [](const MoveRecord& record) { return record.movedFolder; });
    const std::optional<ProcessLister::WorkingProcesses> processes
        = movesFolders ? setup.workingProcesses() : ProcessLister::WorkingProcesses {};
    if (movesFolders) putBackEmptiedFolders(left, normalizedHome, outcome.failures);
    for (qsizetype index = left.moves.size() - 1; index >= 0; --index) {
        MoveRecord& record = left.moves[index];
        const MoveRecord given = record;
        std::optional<MoveRecord> kept;
        if (!isTrusted(record, normalizedHome)) {
            outcome.failures.append({ record.source,
                QStringLiteral(
                    "The journal's record of this move names places outside the home folder, so it "
                    "was left alone.") });
        } else {
            // Journaled before anything moves back, so that a cut undo is finished by the next one.
            record.undoing = true;
            try {
                save();
            } catch (const Error& error) {
                record.undoing = given.undoing;
                outcome.failures.append(
                    { record.source, QStringLiteral("Nothing was put back: ") + error.message() });
                return outcome; // nothing of this record changed; it and the ones before it stay
            }
            try {
                ProjectMover::Hooks hooks = setup.hooks;
                hooks.notice = [&](const QString& notice) {
                    outcome.failures.append({ given.source, notice });
                };
                const ProjectMover::Undone undone = ProjectMover::undo(given, relinker, processes, hooks);
                if (undone.movedBack) ++outcome.moved;
                if (undone.heldBack) {
                    kept = undone.kept;
                    outcome.heldBack.append({ given.source, given.destination, given.movedFolder,
                        undone.folderBack, *undone.heldBack });
                } else if (!undone.movedBack && (undone.folderBack || !given.movedFolder)) {
                    ++outcome.relinked;
                }
            } catch (const Error& error) {
                outcome.failures.append({ record.source, error.message() });
                // Nothing moved back: the folder is where the move put it and its place is free (a drive
                // that failed the rename). Dropped, the record would leave no way back once the drive
                // answers.
                if (given.movedFolder && OrganizePaths::entryExists(given.destination)
                    && !OrganizePaths::entryExists(given.source))
                    kept = given;
            }
        }
        // A record held back keeps its place and its backup, so that the next undo can finish it.
        if (kept) {
            record = *kept;
        } else {
            if (isTrusted(given, normalizedHome))
                relinker.forgetBackup(given.relink, given.source, given.destination);
            left.moves.removeAt(index);
        }
        try {
            save();
        } catch (const Error& error) {
            outcome.journalError = error.message();
        }
    }
    if (left.moves.isEmpty()) outcome.remaining.reset();
    return outcome;
}

std::optional<Interruption> settleInterrupted(QList<OrganizeRun>& runs)
{
    std::optional<Interruption> interruption;
    for (OrganizeRun& run : runs) {
        if (!run.plannedMoves) continue;
        if (!interruption) interruption = Interruption {};
        interruption->planned += *run.plannedMoves;
        run.plannedMoves.reset();
        run.moves.removeIf([](const MoveRecord& record) {
            const bool neverMoved = record.movedFolder && record.unfinished && !record.undoing
                && OrganizePaths::entryExists(record.source);
            if (neverMoved) ProjectMover::removeCreatedFolders(record.createdFolders);
            return neverMoved;
        });
        interruption->moved += std::count_if(
            run.moves.begin(), run.moves.end(), [](const MoveRecord& record) { return record.movedFolder; });
    }
    runs.removeIf([](const OrganizeRun& run) { return run.moves.isEmpty(); });
    return interruption;
}

bool isEffectivelyEmpty(const QString& folder)
{
    DIR* directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory) return false;
    bool empty = true;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || name == ".DS_Store") continue;
        empty = false;
        break;
    }
    ::closedir(directory);
    return empty;
}

} // namespace vellumtide::OrganizeExecutor
