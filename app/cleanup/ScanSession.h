#pragma once

#include "archive/ArchiveProgress.h"
#include "cleanup/FreedFigures.h"
#include "cleanup/GlobalCacheItem.h"
#include "cleanup/ProjectNode.h"
#include "cleanup/ProjectSortMode.h"
#include "cleanup/ScanSessionInbox.h"
#include "cleanup/ScanSessionSelectionTally.h"
#include "cleanup/SidebarSelection.h"
#include "cleanup/TrashScope.h"
#include "services/DoorAnswer.h"

#include "archive/ArchiveLocation.h"
#include "archive/ArchiveService.h"
#include "archive/KeptBeside.h"
#include "archive/SavedDestination.h"
#include "git/SharedGitFolder.h"
#include "platform/ShareMounter.h"
#include "scan/FreedSpace.h"
#include "scan/HomePlaces.h"
#include "scan/ScanEngine.h"
#include "trash/TrashOutcome.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <bitset>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mossgate {

class ToastCenter;

// The one model of a scan, shared by every page: the folder scanned, the projects found in it with
// their items, git details and sizes, what the user ticked, what the main window shows, the global
// developer caches, and the state of trash and archive runs.
//
// Lives on the main thread and changes only there. Scans, Trash moves, cache measurements and
// archive copies run on other threads; their results come back through queued calls, and results
// of a run the session has given up (a replaced or cancelled scan) are never applied.
//
// Every field has a change signal. A field with equality announces an assignment only when the
// value differs; a collection changed in place always announces. Changes made while one batch of
// events is applied are announced once, after the batch, so a million-file scan costs the event
// loop a few signals per batch rather than one per event.
class ScanSession : public QObject {
    Q_OBJECT

public:
    using ScanStarter = std::function<std::shared_ptr<vellumtide::ScanEngine::ScanRun>(
        const QString& root, vellumtide::ScanEngine::OptionsSource options, vellumtide::ScanEventSink sink)>;
    using ArchiveStarter
        = std::function<std::shared_ptr<vellumtide::ArchiveService::ArchiveRun>(const QString& folder,
            const QString& destination, vellumtide::ArchiveEventSink sink, vellumtide::RecordArchive record)>;
    using ServerArchiveStarter = std::function<std::shared_ptr<vellumtide::ArchiveService::ArchiveRun>(
        const QString& folder, const vellumtide::ArchiveLocations::Ssh& to, vellumtide::ArchiveEventSink sink,
        vellumtide::RecordArchive record)>;
    // Calls `then` on the main thread after `delay`, unless `context` has been destroyed by then.
    using Delay
        = std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> then)>;
    using ArchivedCallback
        = std::function<void(const vellumtide::Project&, const vellumtide::ArchiveLocation&)>;
    // Makes the record of an archive with what the list beside its copy keeps, and gives the step that
    // writes it down (none when there is nothing to write).
    using RecordCallback = std::function<std::function<void()>(
        const vellumtide::Project&, const vellumtide::ArchiveLocation&, const vellumtide::KeptBeside&)>;

    // What the session runs its work on. standard() gives the real engine, archive service, share
    // mounter and timers; tests replace single members.
    struct Dependencies {
        ScanStarter startScan;
        ArchiveStarter startArchive;
        std::shared_ptr<vellumtide::ShareMounter> shareMounter;
        Delay delay;
        ServerArchiveStarter startServerArchive;

        static Dependencies standard();
    };

    explicit ScanSession(ToastCenter& toasts, QObject* parent = nullptr);
    ScanSession(ToastCenter& toasts, Dependencies dependencies, QObject* parent = nullptr);
    // Stops a running scan and archive run; their threads end on their own.
    ~ScanSession() override;

    // ---- Scan results --------------------------------------------------------------------------
    // Canonical path of the folder of the running or last scan.
    const std::optional<QString>& rootURL() const { return m_rootURL; }
    bool isScanning() const { return m_isScanning; }
    // The path the walk reported last: the root at the start, empty once the scan has completed.
    const QString& currentPath() const { return m_currentPath; }
    // In discovery order.
    const QList<vellumtide::Project>& projects() const { return m_projects; }
    // The scanned project whose folder is `url`.
    std::optional<QUuid> projectAt(const QString& url) const;
    const QHash<QUuid, QList<vellumtide::CleanableItem>>& itemsByProject() const { return m_itemsByProject; }
    const QHash<QUuid, vellumtide::GitDetails>& gitDetailsByProject() const { return m_gitDetailsByProject; }
    // An item without an entry has not been measured yet. Its size on disk: files with links elsewhere too
    // count here, though moving the item frees nothing of them (see freed).
    const QHash<QUuid, qint64>& sizeByItem() const { return m_sizeByItem; }
    // What moving the item alone frees: its size less the files that keep a link outside it, and less the
    // second paths of files linked twice inside it. Absent until it is measured.
    std::optional<vellumtide::FreedSpace::Alone> freed(const QUuid& itemID) const;
    const QSet<QUuid>& selectedItemIDs() const { return m_selectedItemIDs; }

    // ---- Navigation ----------------------------------------------------------------------------
    const std::optional<SidebarSelection>& selection() const { return m_selection; }
    void setSelection(const std::optional<SidebarSelection>& selection);
    std::optional<QUuid> selectedProjectID() const;
    // Path of the project to select as soon as the running scan discovers it.
    const std::optional<QString>& pendingSelectionPath() const { return m_pendingSelectionPath; }
    // Path to select after the next scan starts (set after Organize moved a project).
    const std::optional<QString>& nextSelectionPath() const { return m_nextSelectionPath; }
    void setNextSelectionPath(const std::optional<QString>& path);
    ProjectSortMode sortMode() const { return m_sortMode; }
    void setSortMode(ProjectSortMode mode);
    bool showOnlyUnsynced() const { return m_showOnlyUnsynced; }
    void setShowOnlyUnsynced(bool only);

    // ---- Global caches -------------------------------------------------------------------------
    // In catalog order.
    const QList<GlobalCacheItem>& globalCaches() const { return m_globalCaches; }
    // Kept across listings; a cache without an entry has not been measured yet. The size of its own entries
    // on disk, with files that keep a link outside them (see cacheFreed).
    const QHash<QString, qint64>& cacheSizeByID() const { return m_cacheSizeByID; }
    // What clearing the cache alone frees; absent until it is measured.
    std::optional<vellumtide::FreedSpace::Alone> cacheFreed(const QString& id) const;
    const QSet<QString>& selectedCacheIDs() const { return m_selectedCacheIDs; }
    bool isCacheScanning() const { return m_isCacheScanning; }
    // The caches have been listed at least once: an empty list then means there are none.
    bool hasListedCaches() const { return m_hasListedCaches; }

    // ---- Trash runs ----------------------------------------------------------------------------
    // Failures of the last run, for the main window's alert.
    const QList<vellumtide::TrashFailure>& trashFailures() const { return m_trashFailures; }
    // Called when that alert is dismissed.
    void clearTrashFailures();
    // How words about what a run did not move name it: a cache by the name the user ticked it by (an entry of
    // it below that name, "npm cache/content-v2"), an item by
    // its project's name and its path there ("web01/node_modules" among the node_modules of many projects,
    // "api/src/ShopApi/bin" where one project has two folders named bin), a whole project by its name; a
    // project another one is named alike with by its place in the scanned folder ("work/api/target").
    QString failureName(const QString& url) const;
    // Why the Trash's door refused the item, in its words; nothing where it never did. A refused item is
    // unticked, so that the next review does not offer it again, and leaves every figure of what the scan
    // found safe (see confidence). The answer stays through the scans that follow while it holds: a program
    // the door found at work in the item while that process runs, checked off the window's thread at each
    // scan; any other answer while the scan no longer judges the item as it did before the door refused it.
    std::optional<QString> refusal(const QUuid& itemID) const;
    // Why the Trash's door kept the cache's own entries in the last clearing, in its words; nothing where it
    // did not. Such a cache is unticked and counts in no figure of the caches, as a refused item. A listing
    // afresh keeps only the answers that name a program still at work in the cache (checked off the window's
    // thread).
    std::optional<QString> cacheRefusal(const QString& cacheID) const;
    // The item's confidence as every page shows and counts it: what the door refused is no longer safe (nor
    // re-clonable), whatever the scan found.
    vellumtide::CleanConfidence confidence(const vellumtide::CleanableItem& item) const;
    bool isTrashing() const { return m_isTrashing; }

    // ---- Archive runs --------------------------------------------------------------------------
    // Present while an archive runs or a share is being connected; the only guard against a second run.
    const std::optional<ArchiveProgress>& archiveProgress() const { return m_archiveProgress; }
    // Text of the "Archive failed" alert; the main window sets it back to absent on dismissal.
    const std::optional<QString>& archiveErrorMessage() const { return m_archiveErrorMessage; }
    void setArchiveErrorMessage(const std::optional<QString>& message);
    // Called on the main thread while an archive's run waits for it, once the copy is verified and
    // bears its name and before the original goes to the Trash; the step it gives then runs on the
    // run's own thread, where it may wait for another process without holding up the window. Either
    // throws Error in words when the archive could not be written down: the original then stays and
    // the run fails with those words.
    void setRecordArchive(RecordCallback callback);
    // Called on the main thread once per successful archive, before the project leaves the results.
    void setOnArchived(ArchivedCallback callback);

    ToastCenter& toasts() const { return m_toasts; }

    // ---- Scan lifecycle ------------------------------------------------------------------------
    // Starts a scan of `url`, replacing a running one. The selected project (or `nextSelectionPath`)
    // is remembered by path and selected again when the new scan finds it.
    void startScan(const QString& url);
    // Stops the running scan, keeping what it found so far.
    void cancelScan();
    // Rescans `rootURL` when one is set; the future finishes when that scan has been consumed (or
    // at once when nothing runs).
    QFuture<void> rescanAndWait();

    // ---- Lookups and derived facts -------------------------------------------------------------
    std::optional<vellumtide::Project> project(const QUuid& id) const;
    // The folder above `project` where the agents card also looks for sessions: only a folder
    // strictly inside the scanned folder, not the account's home, and holding at most two projects.
    std::optional<QString> agentParentFolder(const vellumtide::Project& project) const;
    // Top-level projects sorted by `sortMode`, each with its nested projects; reduced to the
    // branches that lead to unsynced work while `showOnlyUnsynced` is set.
    QList<ProjectNode> projectTree() const;
    std::optional<vellumtide::GitStatus> gitStatus(const QUuid& projectID) const;
    std::optional<vellumtide::GitDetails> gitDetails(const QUuid& projectID) const;
    // The last commit is more than 180 days before `now`.
    bool isStale(const QUuid& projectID, const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    // Repositories whose work is not safely on a remote (dirty, ahead, no upstream, upstream gone), each
    // once however many of its projects were scanned; a project known outside any repository counts alone.
    int unsyncedRepositories() const;
    // Folder paths of the other scanned repositories cloned from the same remote, in scan order: only a
    // repository's top folder has clones, and a linked worktree of the same repository is none.
    QStringList duplicateClones(const QUuid& of) const;
    // The comparable form of a git remote address: "git@host:team/app.git" gives "host/team/app".
    static QString normalizedRemote(const QString& remote);

    // ---- Selection -----------------------------------------------------------------------------
    // Ticked items of the scope, shortest path first; an item inside another ticked item is left
    // out, since it goes to the Trash with it.
    QList<vellumtide::CleanableItem> selectedItems(const TrashScope& scope) const;
    // Ticked caches of the scope; a cache left alone never is one.
    QList<GlobalCacheItem> selectedCaches(const TrashScope& scope) const;
    // The number of selectedItems(scope); for `everything` read without building the list.
    qsizetype selectedItemCount(const TrashScope& scope) const;
    // What moving the scope's ticked items and caches together frees: a file linked from two of them counts
    // once, one with a link outside them nothing, and a cache inside a ticked item goes with it. Unmeasured
    // items and caches count 0.
    qint64 selectedBytes(const TrashScope& scope) const;
    // The same with why it is less than the sizes added up: files linked more than once among them, files
    // also linked from outside them.
    vellumtide::FreedSpace::Alone selectedFreed(const TrashScope& scope) const;
    // Projects with ticked items, plus one when a cache is ticked.
    int selectedPlaceCount() const;
    void toggleItem(const vellumtide::CleanableItem& item);
    // Flips the cache's tick; a cache left alone is only ever unticked.
    void toggleCache(const GlobalCacheItem& cache);
    // What moving the project's measured safe items together frees, ticked or not; what the door refused is
    // not safe (see confidence).
    qint64 reclaimableBytes(const QUuid& projectID) const;
    // The same for every project's safe items together.
    qint64 totalReclaimableBytes() const;
    // What clearing every measured cache that may be cleared frees; a cache left alone, or one the door kept
    // (see cacheRefusal), counts in no total.
    qint64 totalCacheBytes() const;
    // The listed caches that may be cleared, less those in a measured safe item of a project, which
    // totalReclaimableBytes counts already: the caches a figure that adds both counts. A cache left alone or
    // kept by the door counts nowhere.
    QList<GlobalCacheItem> cachesBesideProjects() const;
    // What clearing them together frees.
    qint64 totalCacheBytesBesideProjects() const;

    // ---- Runs ----------------------------------------------------------------------------------
    // Moves the ticked items and caches of `scope` to the Trash on a worker thread, then drops from
    // the session what moved, keeps the failures and posts "Reclaimed …". Ignored while a run is in
    // progress. The future finishes once the outcome has been applied.
    QFuture<void> trash(const TrashScope& scope);
    // Unticks every cache, then lists the caches of the account's home folder on a worker thread and
    // measures the own entries of each in the background, except those left alone (judged against the
    // projects folder scanned); the folders of those that may be cleared are registered with the home's map
    // as tools' stores. Ignored while a listing runs.
    void scanGlobalCaches();
    // The same, keeping the ticks of the caches that are listed again and may still be cleared: after
    // another page changed the disk, only what went loses its tick.
    void listGlobalCachesAgain();
    // Archives `project` onto a saved SMB share, connecting the share first when it is not
    // mounted. Ignored while another archive runs or connects.
    void archive(const vellumtide::Project& project, const vellumtide::SavedDestination& toShare);
    // Archives `project` into the folder `toFolder` itself: the copy is `toFolder`/<the project's real
    // folder name>. Ignored while another archive runs or connects.
    void archiveToFolder(const vellumtide::Project& project, const QString& toFolder);
    // Archives `project` to the saved SSH server `toServer`, its user, host and remote folder taken
    // as saved. Ignored while another archive runs or connects.
    void archiveToServer(const vellumtide::Project& project, const vellumtide::SavedDestination& toServer);
    // Makes `events` the current archive run of `project`, whose copy goes to `location`. Ignored
    // (the stream is never started) while another archive runs or connects.
    void trackArchive(const vellumtide::Project& project, vellumtide::ArchiveStream events,
        const vellumtide::ArchiveLocation& location);
    // Stops the running archive, or the wait for its share: nothing more is copied or trashed. A run
    // whose copy is already taking its final name goes on to its end, and its outcome is shown.
    void cancelArchive();
    // Drops `project` and every scanned project inside its folder from the results.
    void forget(const vellumtide::Project& project);

Q_SIGNALS:
    void rootURLChanged();
    void isScanningChanged();
    void currentPathChanged();
    void projectsChanged();
    void itemsByProjectChanged();
    void gitDetailsByProjectChanged();
    void sizeByItemChanged();
    void selectedItemIDsChanged();
    void selectionChanged();
    void globalCachesChanged();
    void cacheSizeByIDChanged();
    void selectedCacheIDsChanged();
    void isCacheScanningChanged();
    void trashFailuresChanged();
    void isTrashingChanged();
    void sortModeChanged();
    void showOnlyUnsyncedChanged();
    void archiveProgressChanged();
    void archiveErrorMessageChanged();
    void pendingSelectionPathChanged();
    void nextSelectionPathChanged();

private:
    // One per change signal, in the order the signals are announced after a batch.
    enum class Field {
        rootURL,
        isScanning,
        currentPath,
        projects,
        itemsByProject,
        gitDetailsByProject,
        sizeByItem,
        selectedItemIDs,
        selection,
        globalCaches,
        cacheSizeByID,
        selectedCacheIDs,
        isCacheScanning,
        trashFailures,
        isTrashing,
        sortMode,
        showOnlyUnsynced,
        archiveProgress,
        archiveErrorMessage,
        pendingSelectionPath,
        nextSelectionPath,
        count
    };

    // Holds back change signals while it lives; the outermost one announces each changed field once.
    class ChangeBatch {
    public:
        explicit ChangeBatch(ScanSession& session);
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch&) = delete;
        ChangeBatch& operator=(const ChangeBatch&) = delete;

    private:
        ScanSession& m_session;
    };

    using ScanInbox = ScanSessionInbox<vellumtide::ScanEvent>;
    using ArchiveInbox = ScanSessionInbox<vellumtide::ArchiveEvent>;

    // The consuming of one scan's events; gone once the scan completed or was given up.
    struct ActiveScan {
        std::shared_ptr<ScanInbox> inbox;
        std::shared_ptr<vellumtide::ScanEngine::ScanRun> run;
        QPromise<void> consumed;
    };
    // The consuming of one archive run's events, with the messages to show when it ends.
    struct ActiveArchive {
        vellumtide::Project project;
        // The project as the copy names it: its real folder, links resolved, and that folder's name.
        vellumtide::Project archived;
        vellumtide::ArchiveLocation location;
        std::shared_ptr<ArchiveInbox> inbox;
        std::shared_ptr<vellumtide::ArchiveService::ArchiveRun> run;
        std::optional<QString> successMessage;
        std::optional<QString> failureMessage;
        QString notice {}; // what the drive did not keep or could not prove, said whole until read
    };
    // The wait for a share to appear after asking the platform to connect it.
    struct MountWait {
        vellumtide::Project project;
        QUrl share;
        QString shareName;
        QString shownAddress;
        int attempts = 0;
    };

    void changed(Field field);
    void announce(Field field);
    template <typename T> void assign(T& stored, T value, Field field)
    {
        if (stored == value) return;
        stored = std::move(value);
        changed(field);
    }

    // Scan lifecycle
    void carrySelectionOver();
    // What a scan of `root` leaves out, worked out on the scan's own thread from the home and variables
    // read here.
    static vellumtide::ScanEngine::OptionsSource optionsFor(const QString& root);
    void takeScanEvents(ScanInbox* inbox);
    void endScanTask();
    void apply(const vellumtide::ScanEvent& event);
    void autoSelect(const QList<vellumtide::CleanableItem>& items, const QUuid& projectID);
    void selectFirstProjectOrNothing();

    // Facts kept up to date as events are applied, so that sums, counts and lookups are read without a
    // recount
    void forgetFacts();
    void discover(const vellumtide::Project& project);
    // Lists the project's items, except those at or inside an item of another project of its repository: they
    // go with it. An item listed here takes what lies in it of such projects out of the results.
    void classify(const QUuid& projectID, const QList<vellumtide::CleanableItem>& items);
    // Whether `path` is, or lies in, an item of a project other than `projectID` in its repository.
    bool isCovered(const QString& path, const QUuid& projectID) const;
    // Both projects are of one repository, or outside any.
    bool sameRepository(const QUuid& project, const QUuid& other) const;
    // Whether what lies in the listed item goes with it: not where it is its project's folder.
    bool covers(const vellumtide::CleanableItem& item) const;
    // Drops the items of other projects of its repository that lie in `item`.
    void dropCoveredBy(const vellumtide::CleanableItem& item);
    void measure(const QUuid& itemID, const vellumtide::Measurement& measured);
    vellumtide::Measurement measurementOf(const QUuid& itemID) const;
    void setCacheSize(const QString& id, const std::optional<vellumtide::Measurement>& measured);
    // What emptying the Trash gives back of what a run moved of `items` and `caches`, measured as `sizes`
    // (by item id, and "cache " + id) and, of the caches cleared in part, as `cacheSizesAfter`.
    static qint64 freedByRun(const QList<vellumtide::CleanableItem>& items,
        const QList<GlobalCacheItem>& caches, const QHash<QString, vellumtide::Measurement>& sizes,
        const vellumtide::TrashOutcome& outcome,
        const QHash<QString, vellumtide::Measurement>& cacheSizesAfter);
    // What the figures of what sets free are worked out from (see FreedFigures).
    FreedFigures::Inputs freedInputs() const;
    // The keys of the scope's ticked items and caches, as the Trash would take them.
    QStringList selectedKeys(const TrashScope& scope) const;
    qint64 freedBy(const QString& set) const;
    vellumtide::FreedSpace::Alone freedFigures(const QString& set) const;
    // Whether the cache's folder is, or lies in, one of `itemPaths`, and so goes with the item.
    static bool liesInItem(const GlobalCacheItem& cache, const QSet<QString>& itemPaths);
    void tick(const vellumtide::CleanableItem& item);
    void untick(const QUuid& itemID);
    // Drops a trashed or removed item with its tick and size; its project's sum is recounted by the caller.
    void forgetItem(const vellumtide::CleanableItem& item);
    void indexRemote(const QUuid& projectID);
    void unindexRemote(const QUuid& projectID);

    // Tree
    qint64 sortKey(const vellumtide::Project& project) const;
    QList<vellumtide::Project> sorted(const QList<vellumtide::Project>& siblings) const;
    ProjectNode buildNode(const vellumtide::Project& project,
        const QHash<QUuid, QList<vellumtide::Project>>& childrenByParent) const;
    std::optional<ProjectNode> pruneToUnsynced(const ProjectNode& node) const;
    bool hasUnsyncedWork(const QUuid& projectID) const;

    // Trash and caches
    // `answers` holds the door's answer of each item it kept, by URL; `cacheSizesAfter` the measurement now
    // of each cache of which only a part went; `freed` what emptying the Trash gives back of what went
    // (freedByRun).
    void applyTrashOutcome(const QList<GlobalCacheItem>& caches, const vellumtide::TrashOutcome& outcome,
        const QHash<QString, DoorAnswer>& answers,
        const QHash<QString, vellumtide::Measurement>& cacheSizesAfter, qint64 freed);
    void showGlobalCaches(const QList<vellumtide::GlobalCacheEntry>& entries);
    void dropTrashedItems(const QSet<QString>& trashedPaths);
    void dropProjectsInside(const QSet<QString>& trashedPaths);
    void measureHoldersAgain(const QSet<QString>& trashedPaths);
    // Reads again the git state of each repository whose projects held one of `paths`.
    void readGitStateAgain(const QSet<QString>& paths);
    // Unticks each item and cache the run did not move and keeps the door's answer for its row.
    void noteRefusals(
        const QList<vellumtide::TrashFailure>& failures, const QHash<QString, DoorAnswer>& answers);
    // Gives each listed item the door's earlier answer of its path while it holds (see refusal).
    void keepDoorAnswers(const QList<vellumtide::CleanableItem>& listed);
    // Asks off the window's thread whether the programs the door's answers name still run, and drops the
    // answers of those that don't.
    void checkDoorHolders();
    void dropDoorAnswers(const QSet<QString>& paths, const QSet<QString>& cacheIDs);
    // The door's words for the cache, from its answers that still hold.
    void sayCacheRefusal(const QString& cacheID);
    // The listed cache found at `url` or holding it: what clearing a cache moves lies in its folder, or in
    // the folder its link leads to.
    const GlobalCacheItem* cacheAt(const QString& url) const;
    void showGitStateAgain(const QList<QUuid>& projectIDs, const vellumtide::GitDetails& details);
    void removeProjects(const QSet<QUuid>& ids);

    // Archive
    void waitForMount(const std::shared_ptr<MountWait>& wait);
    void endMountWait(const std::shared_ptr<MountWait>& wait, const std::optional<QString>& mountedFolder);
    void archiveInto(const std::shared_ptr<MountWait>& wait, const QString& mountedFolder);
    void takeArchiveEvents(ArchiveInbox* inbox);
    void applyArchiveEvent(const vellumtide::ArchiveEvent& event);
    void endArchiveRun(bool cancelled);

    ToastCenter& m_toasts;
    const Dependencies m_dependencies;

    std::optional<QString> m_rootURL;
    bool m_isScanning = false;
    QString m_currentPath;
    QList<vellumtide::Project> m_projects;
    QHash<QUuid, QList<vellumtide::CleanableItem>> m_itemsByProject;
    QHash<QUuid, vellumtide::GitDetails> m_gitDetailsByProject;
    bool m_hasListedCaches = false;
    QHash<QUuid, qint64> m_sizeByItem;
    QHash<QUuid, QList<vellumtide::LinkedFile>> m_linkedByItem; // of measured items that have any
    QSet<QUuid> m_selectedItemIDs;
    std::optional<SidebarSelection> m_selection;
    QList<GlobalCacheItem> m_globalCaches;
    QHash<QString, qint64> m_cacheSizeByID;
    QHash<QString, QList<vellumtide::LinkedFile>> m_cacheLinkedByID; // of measured caches that have any
    QSet<QString> m_selectedCacheIDs;
    bool m_isCacheScanning = false;
    vellumtide::HomePlaces m_cachePlaces; // the folders of the caches that may be cleared, for the home's map
    QList<vellumtide::TrashFailure> m_trashFailures;
    // The door's words for the items and caches it refused, announced with trashFailures.
    QHash<QUuid, QString> m_refusalByItem;
    QHash<QString, QString> m_refusalByCache;
    // The door's answer of an item, with what the scan had judged the item then.
    struct KeptItem {
        DoorAnswer answer;
        vellumtide::CleanConfidence judged;
    };
    // The door's answers, by the path it kept and by cache, kept through scans and listings while they hold.
    QHash<QString, KeptItem> m_doorAnswerByPath;
    QHash<QString, QHash<QString, DoorAnswer>> m_doorAnswersByCache; // by cache id, then by path
    int m_holderChecks = 0; // the latest check of the holders, so that an older one changes nothing
    bool m_isTrashing = false;
    ProjectSortMode m_sortMode = ProjectSortMode::size;
    bool m_showOnlyUnsynced = false;
    std::optional<ArchiveProgress> m_archiveProgress;
    std::optional<QString> m_archiveErrorMessage;
    std::optional<QString> m_pendingSelectionPath;
    std::optional<QString> m_nextSelectionPath;
    RecordCallback m_recordArchive;
    ArchivedCallback m_onArchived;

    // Derived from the fields above (see forgetFacts() and its neighbours)
    QHash<QUuid, vellumtide::Project> m_projectByID;
    QHash<QString, QUuid> m_projectAtPath;
    QHash<QUuid, qint64> m_discoveryOrder;
    qint64 m_discoveries = 0;
    QHash<QUuid, vellumtide::CleanableItem> m_itemByID; // the items of itemsByProject
    // The listed items by path, ordered so that what lies in a folder is one range.
    QMultiMap<QString, QUuid> m_itemAtPath;
    QHash<QUuid, QString> m_remoteOf; // normalised remote of each project that has one
    QHash<QString, QList<QUuid>> m_rootsByRemote; // repository roots by normalised remote, in scan order
    // The shared git folder of roots whose remote another root has too, read when first asked.
    mutable QHash<QUuid, vellumtide::SharedGitFolder::Found> m_sharedGitFolderOf;
    ScanSessionSelectionTally m_tally; // the ticked items of all projects
    // What each thing and each set frees: read by every row and page at every refresh, worked out once per
    // change of what they are made of (see changed()), off the window's thread when they are large.
    FreedFigures* m_freed;

    std::unique_ptr<ActiveScan> m_scan; // the consuming of the current scan, absent once it ended
    std::unique_ptr<ActiveArchive> m_archive; // the archive run being consumed
    std::shared_ptr<MountWait> m_mountWait; // the wait for a share, while one is being connected

    int m_batchDepth = 0;
    std::bitset<static_cast<size_t>(Field::count)> m_pendingAnnouncements;
};

} // namespace mossgate
