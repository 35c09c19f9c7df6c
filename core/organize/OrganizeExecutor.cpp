#include "organize/OrganizeExecutor.h"

#include "base/Error.h"
#include "base/NormalizedPath.h"
#include "organize/OrganizePaths.h"
#include "organize/ProjectMoverError.h"
#include "trash/TrashService.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <dirent.h>

namespace vellumtide::OrganizeExecutor {

namespace {

using OrganizePaths::parentOf;

// Keeps the journal in step with a run while it moves: the run being made is saved after the earlier ones.
class RunJournal {
public:
    explicit RunJournal(const Setup& setup)
        : m_setup(setup)
        , m_run { QUuid::createUuid(), QDateTime::currentDateTimeUtc(), {}, {} }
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
    void save() const
    {
        QList<OrganizeRun> runs = m_setup.earlierRuns;
        if (!m_run.moves.isEmpty()) runs.append(m_run);
        m_setup.journal.save(runs);
    }

    const Setup& m_setup;
    OrganizeRun m_run;
};

void moveOne(const OrganizeEntry& entry, const AgentRelinker& relinker,
    const ProcessLister::WorkingProcesses& processes, const Setup& setup, RunJournal& journal)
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
    try {
        journal.finish(ProjectMover::move(
            source, entry.destination(), relinker, processes, entry.destinationRoot, hooks));
    } catch (...) {
        if (begun) journal.drop();
        throw;
    }
}

void trashEmptiedParents(const Setup& setup, OrganizeRun& run)
{
    QStringList parents;
    for (const MoveRecord& move : run.moves)
        parents.append(parentOf(move.source));
    parents.removeDuplicates();
    std::sort(parents.begin(), parents.end());
    QSet<QString> protectedFolders;
    for (const QString& folder : setup.protectedFolders)
        protectedFolders.insert(normalizedPath(folder));
    for (const QString& parent : parents) {
        const TrashService::Item folder = TrashService::itemAt(parent); // the one found empty
        if (protectedFolders.contains(normalizedPath(parent)) || !isEffectivelyEmpty(parent)) continue;
        if (TrashService::trash({ folder }, parentOf(parent)).failures.isEmpty())
            run.trashedEmptyFolders.append(parent);
    }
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

} // namespace

Outcome execute(const QList<OrganizeEntry>& entries, const AgentRelinker& relinker, const Setup& setup)
{
    RunJournal journal(setup);
    Outcome outcome;
    const auto processes = setup.workingProcesses();
    for (const OrganizeEntry& entry : entries) {
        if (!entry.status.isReady()) continue;
        const QString& source = entry.candidate.path;
        if (!processes) {
            outcome.failures.append({ source,
                QStringLiteral("Could not check whether a program is working inside ") + source
                    + QStringLiteral(", so it was not moved.") });
            continue;
        }
        try {
            moveOne(entry, relinker, *processes, setup, journal);
        } catch (const Error& error) {
            outcome.failures.append({ source, error.message() });
        }
    }
    OrganizeRun& run = journal.run();
    if (setup.trashEmptiedFolders) trashEmptiedParents(setup, run);
    run.date = QDateTime::currentDateTimeUtc();
    if (!run.moves.isEmpty()) journal.trySave();
    outcome.run = run;
    outcome.journalError = journal.lastError;
    return outcome;
}

QList<Failure> undo(const OrganizeRun& run, const AgentRelinker& relinker, const QString& home)
{
    const QString normalizedHome = normalizedPath(home);
    QList<Failure> failures;
    for (auto it = run.moves.crbegin(); it != run.moves.crend(); ++it) {
        if (!isTrusted(*it, normalizedHome)) {
            failures.append({ it->source,
                QStringLiteral(
                    "The journal's record of this move names places outside the home folder, so it "
                    "was left alone.") });
            continue;
        }
        try {
            ProjectMover::undo(*it, relinker);
        } catch (const Error& error) {
            failures.append({ it->source, error.message() });
        }
    }
    return failures;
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
