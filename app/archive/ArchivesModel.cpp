/*
 * Holds the archive list in memory, keeps it in step with the catalog file and runs restores one
 * at a time. Edits of the list go through setRecords, which saves them as a difference against the
 * stored list and then adopts what the catalog holds. A restore's run posts events to an inbox;
 * takeRestoreEvents applies them to the progress, endRestore closes the run, and after a pause the
 * outcome leads to a failure message or, through finishRestore, to markRestored. Work on other
 * threads gets copies of what it needs, and its results are applied to the model on the main
 * thread.
 */
#include "archive/ArchivesModel.h"

#include "cleanup/ScanSessionInbox.h"
#include "services/HomeDirectory.h"
#include "services/SetAsideNotice.h"
#include "services/ToastCenter.h"
#include "widgets/NextTurn.h"

#include "agents/AgentLocations.h"
#include "agents/AgentRelinker.h"
#include "archive/ArchiveCatalog.h"
#include "archive/ArchiveTask.h"
#include "archive/SSHArchiveService.h"
#include "base/AppSupport.h"
#include "base/Error.h"
#include "base/NormalizedPath.h"
#include "base/Plural.h"
#include "base/StoredFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace mossgate {

using namespace vellumtide;

namespace {
using namespace std::chrono_literals;

// Lets the restore sheet close before the toast or the alert appears.
constexpr auto kPauseBeforeOutcome = 350ms;
// Caps what one call takes from the inbox, so a burst of progress events cannot hold the main
// thread for long.
constexpr size_t kRestoreEventsPerTurn = 1024;

std::shared_ptr<ArchiveService::ArchiveRun> restoreByLocation(
    const ArchiveRecord& record, const QString& destination, ArchiveEventSink sink)
{
    // A location that is not a folder is taken to be SSH; std::get would throw for a further kind,
    // so a new one needs its own branch here.
    if (const auto* folder = std::get_if<ArchiveLocations::Folder>(&record.location))
        return ArchiveService::restore(
            folder->path, destination, std::move(sink), record.keptBeside, record.id);
    const auto& ssh = std::get<ArchiveLocations::Ssh>(record.location);
    return SSHArchiveService::restore(ssh.user, ssh.host, ssh.basePath, record.name, destination,
        std::move(sink), {}, record.keptBeside, record.id);
}

// Anything at `path`, a link that points nowhere included.
bool somethingAt(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString folderHolding(const QString& path)
{
    // cleanPath drops a trailing slash first: "/home/u/Code/app/" gives "/home/u/Code", while
    // QFileInfo alone would give "/home/u/Code/app".
    return QFileInfo(QDir::cleanPath(path)).path();
}

QString sessionsSuffix(const ArchiveRecord& record, const QString& sentence)
{
    return record.agentSessionCount > 0 ? sentence : QString();
}

bool holdsRecord(const QList<ArchiveRecord>& records, const QUuid& id)
{
    return std::any_of(
        records.cbegin(), records.cend(), [&id](const ArchiveRecord& record) { return record.id == id; });
}

// This window's change of the list (from `before` to `after`) made to `stored`, the list as the catalog
// holds it now: what it removed goes, what it changed takes the stored record's place, what it added
// comes first, and what another process saved meanwhile stays.
void applyListChange(
    const QList<ArchiveRecord>& before, const QList<ArchiveRecord>& after, QList<ArchiveRecord>& stored)
{
    // Example: before [A, B], after [N, A'] and stored [X, A, B], where X came from another
    // process. N is collected as added, A' replaces A, B is removed, and the result is [N, X, A'].
    QList<ArchiveRecord> added;
    for (const ArchiveRecord& record : after) {
        if (!holdsRecord(before, record.id)) {
            added.append(record);
            continue;
        }
        // Compares the whole record, not just its id: a record this window left alone must not
        // overwrite a newer version in the catalog.
        if (before.contains(record)) continue;
        // A changed record that another process has removed meanwhile finds no match here, so it
        // is not brought back.
        for (ArchiveRecord& current : stored)
            if (current.id == record.id) current = record;
    }
    stored.removeIf([&](const ArchiveRecord& record) {
        return holdsRecord(before, record.id) && !holdsRecord(after, record.id);
    });
    stored = added + stored;
}

QList<ArchiveRecord> newestFirst(QList<ArchiveRecord> records)
{
    // Stable, so records with the same archive time keep the order they have in the catalog.
    std::stable_sort(records.begin(), records.end(),
        [](const ArchiveRecord& a, const ArchiveRecord& b) { return a.archivedAt > b.archivedAt; });
    return records;
}

// What a save that waited for another process's lock came to: the catalog as saved, or why not.
struct CatalogSave {
    // Empty when the save failed; `failure` then holds the words to show.
    std::optional<ArchiveCatalog::Loaded> loaded;
    QString failure;
};

QString catalogSetAsideNotice(const QString& keptAs)
{
    return setAsideNotice(QStringLiteral("The archive list"), QStringLiteral("it starts empty"), keptAs);
}
} // namespace

QString abbreviatedPath(const QString& path, const QString& home)
{
    const QString normalized = normalizedPath(path);
    // The slash in the comparison keeps sibling folders out: with home "/home/u",
    // "/home/u/Code/app" becomes "~/Code/app", while "/home/u2/app" stays whole. `home` must come
    // without a trailing slash.
    if (normalized.startsWith(home + u'/')) return u'~' + normalized.mid(home.size());
    return normalized;
}

QString abbreviatedPath(const QString& path)
{
    return abbreviatedPath(path, resolvedHomeDirectory());
}

// One restore: the record it copies back, the transfer and what the transfer said. It reaches the
// model only through a weak pointer, so a model that goes mid-restore is never touched again.
struct ArchivesModel::RestoreTask {
    using Inbox = ScanSessionInbox<ArchiveEvent>;

    QPointer<ArchivesModel> model;
    ArchiveRecord record;
    // Shared with the sink given to the run, so the run can still post after the task or the model
    // has gone.
    std::shared_ptr<Inbox> inbox;
    std::shared_ptr<ArchiveService::ArchiveRun> run;
    // Both this and `finished` can be set by one run, which is why they are separate fields and
    // not one result.
    std::optional<QString> failure;
    std::optional<ArchiveEvents::Finished> finished;
    // Set by a cancel or by the end of the run; events still to be read after that are ignored.
    bool ended = false;
};

ArchivesModel::Options ArchivesModel::Options::standard(const QString& home)
{
    return {
        .catalogPath = AppSupport::folder(home) + u'/' + QLatin1String(ArchiveCatalog::fileName),
        .startRestore = restoreByLocation,
        .relink = [home](const QString& from,
                      const QString& to) { AgentRelinker(AgentLocations(home)).relink(from, to); },
        .delay = [](std::chrono::milliseconds delay, QObject* context,
                     std::function<void()> then) { QTimer::singleShot(delay, context, std::move(then)); },
    };
}

ArchivesModel::ArchivesModel(ToastCenter* toasts, QObject* parent)
    : ArchivesModel(toasts, Options::standard(resolvedHomeDirectory()), parent)
{
}

ArchivesModel::ArchivesModel(ToastCenter* toasts, Options options, QObject* parent)
    : QObject(parent)
    , m_toasts(toasts)
    , m_options(std::move(options))
{
    const ArchiveCatalog::Loaded loaded = ArchiveCatalog { m_options.catalogPath }.load();
    m_records = newestFirst(loaded.records);
    // Set without a signal, as nobody can be connected during construction. Whoever shows messages
    // has to read the current one when it starts.
    if (loaded.setAside) m_errorMessage = catalogSetAsideNotice(*loaded.setAside);
    registerCopies();
}

ArchivesModel::~ArchivesModel()
{
    if (m_restoreTask && !m_restoreTask->ended) {
        // The inbox closes before the cancel, so nothing the run says while it stops is delivered
        // to a model being destroyed.
        m_restoreTask->inbox->close();
        m_restoreTask->run->cancel();
    }
}

qsizetype ArchivesModel::stillArchivedCount() const
{
    return std::count_if(
        m_records.cbegin(), m_records.cend(), [](const ArchiveRecord& record) { return !record.restoredAt; });
}

QString ArchivesModel::summary() const
{
    if (m_records.isEmpty()) return QStringLiteral("Nothing archived yet");
    const qsizetype archived = stillArchivedCount();
    const qsizetype restored = m_records.size() - archived;
    QStringList parts;
    if (archived > 0) parts << vellumtide::Plural::counted(archived, "project", "projects");
    if (restored > 0) parts << QString::number(restored) + QStringLiteral(" restored");
    return parts.join(QStringLiteral(", "));
}

void ArchivesModel::reload()
{
    adoptSaved(ArchiveCatalog { m_options.catalogPath }.load());
}

void ArchivesModel::setErrorMessage(const std::optional<QString>& message)
{
    show(m_errorMessage, message, &ArchivesModel::errorMessageChanged);
}

void ArchivesModel::setRestoreFailure(const std::optional<QString>& message)
{
    show(m_restoreFailure, message, &ArchivesModel::restoreFailureChanged);
}

void ArchivesModel::setInterruptedAlert(const std::optional<QString>& message)
{
    show(m_interruptedAlert, message, &ArchivesModel::interruptedAlertChanged);
}

void ArchivesModel::show(
    std::optional<QString>& shown, const std::optional<QString>& message, void (ArchivesModel::*changed)())
{
    // An equal message sends no signal. This also ends the round trip with the page: closing an
    // alert clears the message, the signal makes the page present nothing, and a second clearing
    // stops here.
    if (shown == message) return;
    shown = message;
    Q_EMIT(this->*changed)();
}

void ArchivesModel::setRecords(QList<ArchiveRecord> records)
{
    const ArchiveCatalog catalog { m_options.catalogPath };
    // The change owns copies of both lists, so it can be applied twice: tried here with no wait
    // and, if the lock is taken, again on a worker. By then m_records already shows the new list
    // and could no longer serve as `before`.
    const ArchiveCatalog::Edit change = [before = m_records, after = records](QList<ArchiveRecord>& stored) {
        applyListChange(before, after, stored);
    };
    try {
        // The lock is nearly always free and taken at once; it is never waited for here.
        adoptSaved(catalog.update(change, std::chrono::milliseconds(0)));
        return;
    } catch (const StoredFile::WriteError& error) {
        // EWOULDBLOCK means that another process holds the lock, and the save is tried again
        // below. With any other error the edited list is still shown, together with the reason why
        // it was not saved.
        if (error.code() != EWOULDBLOCK) {
            adoptRecords(std::move(records));
            return setErrorMessage(error.message());
        }
    } catch (const Error& error) {
        adoptRecords(std::move(records));
        return setErrorMessage(error.message());
    }
    // Reached only when the lock was taken. The edit is shown before the save, so the page reacts
    // at once.
    adoptRecords(std::move(records));
    // The worker gets copies and never touches the model, which may be destroyed while the save
    // waits for the lock.
    QFuture<CatalogSave> saving = QtConcurrent::run([catalog, change, wait = m_options.catalogWait] {
        try {
            return CatalogSave { catalog.update(change, wait), {} };
        } catch (const Error& error) {
            return CatalogSave { std::nullopt, error.message() };
        }
    });
    // On success the list becomes what the catalog now holds, including records other processes
    // saved. On failure the edit stays in memory and only the message is set.
    applyOnNextTurn(saving, this, [this](const CatalogSave& save) {
        if (save.loaded)
            adoptSaved(*save.loaded);
        else
            setErrorMessage(save.failure);
    });
}

void ArchivesModel::adoptSaved(const ArchiveCatalog::Loaded& loaded)
{
    if (loaded.setAside) setErrorMessage(catalogSetAsideNotice(*loaded.setAside));
    adoptRecords(newestFirst(loaded.records));
}

void ArchivesModel::adoptRecords(QList<ArchiveRecord> records)
{
    // A save often brings back the list already shown, as after an edit that was shown first.
    // Stopping here avoids a needless signal and another look at the disk.
    if (records == m_records) return;
    m_records = std::move(records);
    // The copies are registered before the signal, so listeners already find them up to date. The
    // look comes last because new records have no state yet.
    registerCopies();
    Q_EMIT changed();
    refreshRecordStates();
}

void ArchivesModel::registerCopies()
{
    // Built afresh from the whole list each time. SSH records are left out, since their copy has
    // no path on this machine.
    QList<HomeMap::Place> copies;
    for (const ArchiveRecord& record : m_records)
        if (const auto* folder = std::get_if<ArchiveLocations::Folder>(&record.location))
            copies.append({ HomeMap::Kind::archiveCopy, folder->path,
                QStringLiteral("the archive copy of ") + record.name });
    m_copies.set(copies);
}

void ArchivesModel::setRestoreProgress(const std::optional<ArchiveProgress>& progress)
{
    m_restoreProgress = progress;
    Q_EMIT restoreProgressChanged();
}

std::function<void()> ArchivesModel::recordArchived(
    const Project& project, const ArchiveLocation& location, const KeptBeside& kept)
{
    // The record is completed here, on the caller's thread, so the returned step needs nothing
    // from the model but a guarded pointer. Without a `sessionCount` callback the count is 0, and
    // the later restore toast says nothing about history.
    const ArchiveRecord record { .id = QUuid::createUuid(),
        .name = project.name,
        .originalPath = project.url,
        .location = location,
        .archivedAt = QDateTime::currentDateTimeUtc(),
        .agentSessionCount = sessionCount ? sessionCount(project.url) : 0,
        .restoredAt = std::nullopt,
        .restoredPath = std::nullopt,
        .keptBeside = kept };
    return [model = QPointer<ArchivesModel>(this), catalog = ArchiveCatalog { m_options.catalogPath },
               wait = m_options.catalogWait, record] {
        // If the update throws, the step ends here and the error goes to its caller; the model is
        // not told, so its list stays unchanged.
        const ArchiveCatalog::Loaded loaded
            = catalog.update([&record](QList<ArchiveRecord>& stored) { stored.prepend(record); }, wait);
        // Shown on the main thread: at once when the step is taken there, else at its next turn.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, loaded] {
                // Tested on the main thread, where the model lives, so it cannot disappear between
                // the test and the call.
                if (model) model->adoptSaved(loaded);
            },
            Qt::AutoConnection);
    };
}

void ArchivesModel::removeFromList(const ArchiveRecord& record)
{
    QList<ArchiveRecord> kept = m_records;
    kept.removeIf([&record](const ArchiveRecord& candidate) { return candidate.id == record.id; });
    setRecords(std::move(kept));
}

// ---- Restoring -----------------------------------------------------------------------------------

void ArchivesModel::restore(const ArchiveRecord& record, const std::optional<QString>& to)
{
    // The progress doubles as the mark of a running restore. It is cleared before the pause that
    // precedes the outcome, so a new restore may start during that pause.
    if (m_restoreProgress) return;
    // The destination is the folder to restore into, not the project's own path: for
    // "/home/u/Code/app" it is "/home/u/Code".
    const QString destination = to ? *to : folderHolding(record.originalPath);
    auto task = std::make_shared<RestoreTask>();
    task->model = this;
    task->record = record;
    // The callback holds the task weakly: the task owns the inbox, and a strong pointer back would
    // keep both alive forever.
    task->inbox
        = std::make_shared<RestoreTask::Inbox>(this, [weak = std::weak_ptr(task)](RestoreTask::Inbox*) {
              const std::shared_ptr<RestoreTask> task = weak.lock();
              if (task && task->model) task->model->takeRestoreEvents(task);
          });
    // The task and its progress are in place before the run starts, as events may arrive from its
    // threads at once. An event that found no progress would be skipped.
    m_restoreTask = task;
    setRestoreProgress(ArchiveProgress { QUuid::createUuid(), record.name, 0, 0, {}, false });
    task->run = m_options.startRestore(
        record, destination, [inbox = task->inbox](const ArchiveEvent& event) { inbox->post(event); });
}

void ArchivesModel::cancelRestore()
{
    const std::shared_ptr<RestoreTask> task = m_restoreTask;
    // A restore whose copy is already taking its name goes on to its end, so that its outcome is shown.
    if (!task || task->ended || !task->run->cancel()) return;
    task->ended = true;
    // Closed without a stored outcome, so a cancelled restore shows neither a toast nor an alert
    // and its record is not marked.
    task->inbox->close();
    setRestoreProgress(std::nullopt);
}

// A batch holds what arrived together; a run that said both Finished and Failed ends as failed.
void ArchivesModel::takeRestoreEvents(const std::shared_ptr<RestoreTask>& task)
{
    bool ended = false;
    for (const ArchiveEvent& event : task->inbox->take(kRestoreEventsPerTurn)) {
        // Checked for each event because the progress signal sent from this loop can lead a
        // listener to cancel; the rest of the batch is then dropped.
        if (task->ended) return;
        if (const auto* progress = std::get_if<ArchiveEvents::Progress>(&event)) {
            if (!m_restoreProgress) continue;
            m_restoreProgress->copiedBytes = progress->copiedBytes;
            m_restoreProgress->totalBytes = progress->totalBytes;
            m_restoreProgress->currentPath = progress->currentPath;
            Q_EMIT restoreProgressChanged();
        } else if (const auto* verifying = std::get_if<ArchiveEvents::Verifying>(&event)) {
            if (!m_restoreProgress) continue;
            m_restoreProgress->verify(verifying->checkedBytes, verifying->totalBytes);
            Q_EMIT restoreProgressChanged();
        } else if (const auto* finished = std::get_if<ArchiveEvents::Finished>(&event)) {
            task->finished = *finished;
            // Only noted, so that the loop reads the batch to its end and a Failed behind a
            // Finished is still recorded.
            ended = true;
        } else if (const auto* failed = std::get_if<ArchiveEvents::Failed>(&event)) {
            task->failure = failed->message;
            ended = true;
        }
    }
    if (ended) endRestore(task);
}

void ArchivesModel::endRestore(const std::shared_ptr<RestoreTask>& task)
{
    task->ended = true;
    task->inbox->close();
    setRestoreProgress(std::nullopt);
    // The task is captured itself, not read from m_restoreTask later, since another restore may
    // have replaced that by then. Passing `this` as the context drops the call if the model goes
    // during the pause.
    m_options.delay(kPauseBeforeOutcome, this, [this, task] { showRestoreOutcome(task); });
}

// A failure beats a finish: a run that said both did not end well.
void ArchivesModel::showRestoreOutcome(const std::shared_ptr<RestoreTask>& task)
{
    if (task->failure)
        setRestoreFailure(tr("Restoring %1 failed: %2").arg(task->record.name, *task->failure));
    else if (task->finished)
        finishRestore(task->record, *task->finished);
}

// The agents find their history again by path: a project back at its own path needs no relink, and
// one restored elsewhere while a project lives at the original path leaves that project its history.
void ArchivesModel::finishRestore(const ArchiveRecord& record, const ArchiveEvents::Finished& finished)
{
    const QString& restoredPath = finished.destinationDescription;
    // Both sides are normalised, so two spellings of one path count as the same place. For a
    // project from "/home/u/Code/app", a restore to that path ends here; one to "/home/u/Work/app"
    // goes on to the checks below.
    if (normalizedPath(restoredPath) == normalizedPath(record.originalPath)) {
        markRestored(record, finished, QStringLiteral(" Its agent history is attached again."));
        return;
    }
    if (somethingAt(record.originalPath)) {
        markRestored(record, finished,
            QStringLiteral(" Its agent history stays with the project at ")
                + abbreviatedPath(record.originalPath) + u'.');
        return;
    }
    // Relinking runs on a worker with copies of both paths. The bool carries no meaning; it merely
    // marks the end, so the toast that speaks of the relinked history comes after the relink.
    QFuture<bool> relinked
        = QtConcurrent::run([relink = m_options.relink, from = record.originalPath, to = restoredPath] {
              if (relink) relink(from, to);
              return true;
          });
    applyOnNextTurn(relinked, this, [this, record, finished](bool) {
        markRestored(record, finished, QStringLiteral(" Its agent history was relinked there."));
    });
}

void ArchivesModel::markRestored(
    const ArchiveRecord& record, const ArchiveEvents::Finished& finished, const QString& historySentence)
{
    const QString& restoredPath = finished.destinationDescription;
    // A copy is edited because setRecords works out the change by comparing with m_records. The
    // record is looked up by id, as the list may have changed during the transfer; if it was
    // removed, nothing is saved but the toast still appears.
    QList<ArchiveRecord> records = m_records;
    const auto stored = std::find_if(records.begin(), records.end(),
        [&record](const ArchiveRecord& candidate) { return candidate.id == record.id; });
    if (stored != records.end()) {
        stored->restoredAt = QDateTime::currentDateTimeUtc();
        stored->restoredPath = restoredPath;
        setRecords(std::move(records));
    }
    if (m_toasts) {
        m_toasts->post(tr("Restored %1 to %2.").arg(record.name, abbreviatedPath(restoredPath))
                + sessionsSuffix(record, historySentence),
            ToastCenter::Toast::Style::success);
        // What the drive did not keep, or could not prove, changes how the user treats the folder.
        if (const QString note = notKeptNote(finished).trimmed(); !note.isEmpty())
            m_toasts->postNotice(
                tr("%1, restored to %2: %3").arg(record.name, abbreviatedPath(restoredPath), note));
    }
    // Called even when the record has left the list, because the restored folder is on disk either
    // way.
    if (onFilesystemChanged) onFilesystemChanged();
}

// ---- Looking at the records' folders -------------------------------------------------------------

void ArchivesModel::refreshRecordStates()
{
    // Asks made during a look are merged: three of them set the same flag and lead to one further
    // look, which reads the list as it is then.
    if (m_lookingAtRecords) {
        m_lookAgain = true;
        return;
    }
    m_lookingAtRecords = true;
    QFuture<QHash<QUuid, RecordState>> look = QtConcurrent::run([records = m_records] {
        QHash<QUuid, RecordState> states;
        // Both checks touch the disk and may block on a slow mount, so they run here on a copy of
        // the list.
        for (const ArchiveRecord& record : records)
            states.insert(record.id, RecordState { record.isAvailable(), somethingAt(record.originalPath) });
        return states;
    });
    applyOnNextTurn(look, this, [this](const QHash<QUuid, RecordState>& states) {
        // Cleared before the repeat below, which would otherwise take the look as still running
        // and only set the flag again.
        m_lookingAtRecords = false;
        if (states != m_recordStates) {
            // The whole table is replaced, so states of records no longer in the list go with it.
            m_recordStates = states;
            Q_EMIT recordStatesChanged();
        }
        if (m_lookAgain) {
            m_lookAgain = false;
            refreshRecordStates();
        }
    });
}

} // namespace mossgate
