#pragma once

#include "archive/ArchiveProgress.h"

#include "archive/ArchiveCatalog.h"
#include "archive/ArchiveRecord.h"
#include "archive/ArchiveService.h"
#include "scan/HomePlaces.h"
#include "scan/Project.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mossgate {

class ToastCenter;

// `path` as the archive pages show it: normalised, with the home folder's prefix written as "~"
// ("~/Code/app"); the home folder itself and paths outside it stay whole.
QString abbreviatedPath(const QString& path);
QString abbreviatedPath(const QString& path, const QString& home);

// The archived projects, newest archive first, as the catalog file keeps them, and the one restore
// that may run at a time. Every change of the list is saved at once, read-change-write under the
// catalog's lock, so that records another process saved stay; a failed save keeps the list in memory
// and says so in `errorMessage`. The main thread never waits for that lock: while another process
// holds it, the change is shown at once and saved on another thread, which waits for the lock at most
// `catalogWait`. Lives on the main thread; transfers, the agents' relink, the look at each record's
// folders and the saves that wait run on other threads.
class ArchivesModel : public QObject {
    Q_OBJECT
public:
    // Starts the restore of `record` into `destination` and reports to `sink` from its own threads.
    using RestoreStarter = std::function<std::shared_ptr<vellumtide::ArchiveService::ArchiveRun>(
        const vellumtide::ArchiveRecord& record, const QString& destination,
        vellumtide::ArchiveEventSink sink)>;
    // Points the agents' records of a project folder at its new place; runs off the main thread.
    using Relink = std::function<void(const QString& from, const QString& to)>;
    // Calls `then` on the main thread after `delay`, unless `context` has gone by then.
    using Delay
        = std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> then)>;

    struct Options {
        QString catalogPath; // "archive-catalog.json" in the application-support folder
        RestoreStarter startRestore; // the folder or SSH restore, by the record's location
        Relink relink;
        Delay delay;
        // How long a save waits for another process that holds the catalog's lock, off the main thread.
        std::chrono::milliseconds catalogWait = std::chrono::seconds(10);

        // The real catalog, transfers, relinker and timers for `home`.
        static Options standard(const QString& home);
    };

    // What a look at a record's folders found: whether the archived copy is there (nothing for SSH,
    // which is never contacted) and whether something is at the project's original path.
    struct RecordState {
        std::optional<bool> isAvailable;
        bool originalExists = false;
        bool operator==(const RecordState&) const = default;
    };

    // Loads the catalog of the resolved home folder; the list is not written back.
    explicit ArchivesModel(ToastCenter* toasts, QObject* parent = nullptr);
    ArchivesModel(ToastCenter* toasts, Options options, QObject* parent = nullptr);
    // A running restore is cancelled; its later events reach nobody.
    ~ArchivesModel() override;

    // Number of agent sessions recorded in a project folder or inside it, stored with its archive.
    std::function<qint64(const QString& projectPath)> sessionCount;
    // Awaited after a restore has put a project back on disk.
    std::function<QFuture<void>()> onFilesystemChanged;

    const QList<vellumtide::ArchiveRecord>& records() const { return m_records; }
    // The records archived and not restored since.
    qsizetype stillArchivedCount() const;
    // What the list holds in a few words, for every place that counts it: "Nothing archived yet" without a
    // record, else the projects still archived ("1 project") and those restored since ("1 project,
    // 2 restored"; "2 restored" when every one was).
    QString summary() const;
    // Present exactly while a restore's transfer runs.
    const std::optional<ArchiveProgress>& restoreProgress() const { return m_restoreProgress; }
    // The last failure of the list to show (a save, a catalog set aside at load); the page clears it.
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString>& message);
    // The last restore's failure to show; the page clears it.
    const std::optional<QString>& restoreFailure() const { return m_restoreFailure; }
    void setRestoreFailure(const std::optional<QString>& message);
    // What the start's clean-up of interrupted archives and restores left for the user to know
    // (InterruptedArchives::alertText); the window clears it.
    const std::optional<QString>& interruptedAlert() const { return m_interruptedAlert; }
    void setInterruptedAlert(const std::optional<QString>& message);

    // Makes the record of the archived project, with what the list beside its copy keeps, and gives
    // the step that saves it, to be taken on any thread (the archive's run takes it on its own, as it
    // may wait for another process's lock): it puts the record at the front of the list once it is
    // saved, and throws Error in words when the save failed; the list then stays as it was, since the
    // archive does not go on.
    [[nodiscard]] std::function<void()> recordArchived(const vellumtide::Project& project,
        const vellumtide::ArchiveLocation& location, const vellumtide::KeptBeside& kept = {});
    // Reads the list again, as another process or the start-up's clean-up of interrupted runs saved it.
    void reload();
    // Drops every record with the id of `record` and saves; the archived copy is not touched.
    void removeFromList(const vellumtide::ArchiveRecord& record);
    // Starts restoring `record` into `to`, or into the folder that held the project when absent.
    // Dropped while another restore runs.
    void restore(const vellumtide::ArchiveRecord& record, const std::optional<QString>& to = std::nullopt);
    // Stops the running restore: nothing is shown, the record stays as it was. A restore whose copy is
    // already taking its name goes on to its end, and its outcome is shown.
    void cancelRestore();

    // The last look at each record's folders, by record id; a record not looked at yet has none.
    const QHash<QUuid, RecordState>& recordStates() const { return m_recordStates; }
    // Looks at every record's folders again on a worker thread; a look asked while one runs follows
    // it, so a mount that hangs holds one thread, not one per ask.
    void refreshRecordStates();

Q_SIGNALS:
    // The list of records changed.
    void changed();
    void restoreProgressChanged();
    void errorMessageChanged();
    void restoreFailureChanged();
    void interruptedAlertChanged();
    void recordStatesChanged();

private:
    struct RestoreTask;

    void takeRestoreEvents(const std::shared_ptr<RestoreTask>& task);
    void endRestore(const std::shared_ptr<RestoreTask>& task);
    void showRestoreOutcome(const std::shared_ptr<RestoreTask>& task);
    void finishRestore(
        const vellumtide::ArchiveRecord& record, const vellumtide::ArchiveEvents::Finished& finished);
    // `historySentence` ends the toast when the record counted agent sessions.
    void markRestored(const vellumtide::ArchiveRecord& record,
        const vellumtide::ArchiveEvents::Finished& finished, const QString& historySentence);
    // Shows `records` and saves the change from the list shown to them; then shows the list the catalog
    // holds, with what another process saved meanwhile, or says why it could not be saved.
    void setRecords(QList<vellumtide::ArchiveRecord> records);
    // Shows what a save left in the catalog, newest first, and says where an unreadable one went.
    void adoptSaved(const vellumtide::ArchiveCatalog::Loaded& loaded);
    // Shows `records` without saving them.
    void adoptRecords(QList<vellumtide::ArchiveRecord> records);
    // Tells the home's map that each record's copy in a folder is that archive's.
    void registerCopies();
    void setRestoreProgress(const std::optional<ArchiveProgress>& progress);
    // Sets one of the messages to show to `message`, telling `changed` when it differs.
    void show(std::optional<QString>& shown, const std::optional<QString>& message,
        void (ArchivesModel::*changed)());

    ToastCenter* m_toasts;
    Options m_options;
    QList<vellumtide::ArchiveRecord> m_records;
    std::optional<ArchiveProgress> m_restoreProgress;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_restoreFailure;
    std::optional<QString> m_interruptedAlert;
    std::shared_ptr<RestoreTask> m_restoreTask; // the latest restore
    QHash<QUuid, RecordState> m_recordStates;
    bool m_lookingAtRecords = false;
    bool m_lookAgain = false;
    vellumtide::HomePlaces m_copies;
};

} // namespace mossgate
