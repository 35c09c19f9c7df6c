#pragma once

#include "agents/AgentHistoryIndex.h"
#include "agents/AgentRelinker.h"
#include "organize/OrganizeCandidate.h"
#include "organize/OrganizeEntry.h"
#include "organize/OrganizeExecutor.h"
#include "organize/OrganizeJournal.h"
#include "organize/OrganizeLayout.h"
#include "organize/OrganizeRun.h"
#include "organize/OrphanedHistory.h"
#include "organize/OutsideRecords.h"
#include "organize/ProcessLister.h"
#include "scan/ShellReferences.h"

#include <QFuture>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

template <typename T> class QPromise;

namespace mossgate {

class ToastCenter;

// The Organize page's model: gathers projects scattered around the home folder into one projects folder
// (the destination root), keeps the journal of those runs so each can be taken back, and relinks agent
// history whose project folder was moved by hand.
//
// It lives on the main thread and changes only there. Everything that reads or changes the disk (the
// refresh, process listings, runs, undos, relinks, previews) runs on a worker; one disk-changing
// operation runs at a time (`isRunning`), the relink included. Every change is announced by `changed()`,
// and only when a value did change.
class OrganizeModel : public QObject {
    Q_OBJECT
public:
    // What a refresh plans from: the agents' history index and the scanned top-level project paths.
    struct Inputs {
        vellumtide::AgentHistoryIndex index;
        QStringList projectPaths;
    };

    // What the model works with; tests replace the parts that reach outside.
    struct Options {
        QString home; // normalised
        bool homeOverridden = false; // "--home" given: the destination setting is neither read nor written
        std::shared_ptr<const vellumtide::AgentRelinker> relinker;
        std::function<std::optional<vellumtide::ProcessLister::WorkingProcesses>()> workingProcesses;

        // The resolved home folder, its relinker and the in-use check.
        static Options standard();
    };

    OrganizeModel(ToastCenter* toasts, Options options = Options::standard(), QObject* parent = nullptr);
    ~OrganizeModel() override;

    // Awaited after Organize has changed the disk.
    std::function<QFuture<void>()> onFilesystemChanged;
    // Called with a moved project's new path, before a single move runs.
    std::function<void(const QString& path)> selectAfterMove;
    // Read once per refresh; without it a refresh does nothing.
    std::function<Inputs()> inputs;
    // The archived projects' former paths, read by each refresh.
    std::function<QStringList()> archivedPaths;

    // ---- State -------------------------------------------------------------------------------------

    const QString& home() const { return m_home; }
    const QString& destinationRoot() const { return m_destinationRoot; }
    // Normalises `path`, stores it (under "organizeDestination" unless the home was overridden) and plans
    // again, also when it did not change.
    void setDestinationRoot(const QString& path);
    vellumtide::OrganizeLayout layout() const { return m_layout; }
    // Stores the layout under "organizeLayout", forgets the groups chosen by hand and plans again.
    void setLayout(vellumtide::OrganizeLayout layout);

    const QList<vellumtide::OrganizeEntry>& entries() const { return m_entries; }
    // The drives mounted in the home that did not answer the latest refresh.
    const QStringList& silentDrives() const { return m_silentDrives; }
    const QSet<QString>& selectedSources() const { return m_selectedSources; }
    const QList<vellumtide::OrphanedHistory>& orphans() const { return m_orphans; }
    const QList<vellumtide::OrganizeRun>& runs() const { return m_runs; }
    const QList<vellumtide::OrganizeCandidate>& candidates() const { return m_candidates; }
    const QStringList& manualFolders() const { return m_manualFolders; }
    const vellumtide::ShellReferences& shell() const { return m_shell; }
    const QMap<QString, QString>& groupOverrides() const { return m_groupOverrides; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isRunning() const { return m_isRunning; }
    // While a run moves projects: how many of how many it has done.
    const std::optional<vellumtide::OrganizeExecutor::Progress>& runProgress() const { return m_runProgress; }
    // False until the first refresh has finished.
    bool hasLoaded() const { return m_hasLoaded; }
    // One line per failure of the latest operation ("~/path: message").
    const QStringList& failures() const { return m_failures; }
    void clearFailures();
    bool trashEmptySourceFolders() const { return m_trashEmptySourceFolders; }
    void setTrashEmptySourceFolders(bool trash);
    // The single move waiting for the user's confirmation.
    const std::optional<vellumtide::OrganizeEntry>& pendingMove() const { return m_pendingMove; }
    void setPendingMove(const std::optional<vellumtide::OrganizeEntry>& entry);
    const vellumtide::AgentRelinker& relinker() const { return *m_relinker; }
    // Said while drives mounted in the home did not answer the latest refresh: "The drive at ~/gdrive did not
    // answer, so the projects on it are not listed. Refresh once it is back."; nothing when all answered.
    std::optional<QString> silentDrivesText() const;
    // That sentence for the drives as shown: "The drives at ~/a and ~/b did not answer, so the projects on
    // them are not listed. Refresh once they are back."
    static QString silentDrivesSentence(const QStringList& drives);
    // The rows of the page's lists, counted once for the page's headings and button, the sidebar and the
    // overview, so that none says other than the rows.
    struct Counts {
        qsizetype ticked = 0; // ready rows ticked: what the page's button moves
        qsizetype unticked = 0; // ready rows left for the user to tick, in a projects folder or not
        qsizetype needingAttention = 0; // rows that can't move as they are (busy, on another disk, …)
        // Rows outside every projects folder, ready or needing attention: the projects still scattered.
        qsizetype scattered = 0;
        qsizetype orphans = 0; // histories to relink

        qsizetype ready() const { return ticked + unticked; }
        // Nothing is listed to move, to look at or to relink.
        bool isEverythingInPlace() const { return ready() == 0 && needingAttention == 0 && orphans == 0; }
        bool operator==(const Counts&) const = default;
    };
    Counts counts() const;
    // The sidebar's line, counted as the page counts: "2 to gather" (what the page's button moves), "1
    // unticked" (ready rows left for the user to tick), "1 needs attention", "3 to relink"; "Everything in
    // place" only when nothing is listed and every drive answered, else how many did not.
    QString sidebarSubtitle() const;
    // Said while records outside projects lay behind a drive that did not answer the latest refresh:
    // "~/.vagrant.d/data/machine-index/index (Vagrant's machine index) could not be read: the drive at ~/nas
    // did not answer, so the projects it names are not marked."; nothing when every record was reached.
    std::optional<QString> unreadRecordsText() const;

    // Derived lists, in the order of `entries`.
    QList<vellumtide::OrganizeEntry> readyEntries() const;
    // The ready entries that lie in no projects folder the user chose: the projects still scattered.
    QList<vellumtide::OrganizeEntry> scatteredEntries() const;
    QList<vellumtide::OrganizeEntry> organizedEntries() const;
    // Neither ready, nor already organised, nor missing.
    QList<vellumtide::OrganizeEntry> blockedEntries() const;
    QList<vellumtide::OrganizeEntry> selectedEntries() const;

    // ---- Plan --------------------------------------------------------------------------------------

    // Plans the candidates again with the current settings, group choices, processes and shell
    // references; unticks what is no longer ready and ticks nothing.
    void rebuildEntries();
    void toggle(const QString& path);
    // Puts the project into `group` and ticks it when it is ready there.
    void setGroup(const QString& group, const QString& path);
    // The plan of one project by Organize's rules, or nothing when it is the destination root or inside
    // it: a project in a tool's workspace moves with the workspace. A group given under the flat layout is
    // ignored.
    std::optional<vellumtide::OrganizeEntry> destination(
        const QString& projectPath, const std::optional<QString>& group = std::nullopt) const;
    // The six built-in group names and the visible folders of the destination root, sorted.
    QStringList existingGroups() const;
    // `path` as the user reads it: normalised, the home folder shown as "~".
    QString displayPath(const QString& path) const;

    // ---- Operations --------------------------------------------------------------------------------

    // Finds candidates, orphans, shell references and working processes on a worker, then plans and
    // selects: what the user ticked or unticked stays so while it is listed, every other ready entry gets
    // its default. A request while one runs is dropped.
    QFuture<void> refresh();
    // The same, except that a request while one runs is not dropped: one more refresh follows it, so what
    // changed before this call is seen.
    QFuture<void> refreshAgain();
    // Checks and records a folder picked by hand, refreshes, and returns the sentence for the user.
    QFuture<std::optional<QString>> addFolder(const QString& path);
    // Awaits `onFilesystemChanged`, then refreshes; when a refresh is already under way, one more follows
    // it, so this refresh is never lost.
    QFuture<void> afterFilesystemChange();

    // What the relinker would change for `entries`, counted on a worker; nothing is written.
    QFuture<vellumtide::RelinkReport> relinkPreview(const QList<vellumtide::OrganizeEntry>& entries) const;
    // Moves the entries that are ready (a run), journals it, reports and refreshes.
    QFuture<void> organize(const QList<vellumtide::OrganizeEntry>& entries);
    // Takes the last run back.
    QFuture<void> undoLastRun();
    // Checks one confirmed entry again with a fresh process listing, then moves it as a run of one.
    QFuture<void> move(const vellumtide::OrganizeEntry& entry);
    // Points the history of the missing folder at `newPath`, journaled as a run that can be undone.
    QFuture<void> relink(const QString& missingPath, const QString& newPath);

    // ---- Texts -------------------------------------------------------------------------------------

    static QString reason(const vellumtide::OrganizeStatus& status);
    static QString relinkSummary(const vellumtide::RelinkReport& report);
    // "Undone: …." after an undo: `moved` folders back, `relinked` histories pointing back, and what it
    // held back for the next undo: `historyHeld` histories still pointing to the new place, `foldersHeld`
    // folders not put back.
    static QString undoToast(
        qsizetype moved, qsizetype relinked, qsizetype historyHeld = 0, qsizetype foldersHeld = 0);
    // Said once at start-up after a run was cut short: "Mossgate Dadov was stopped while moving 3
    // projects. 2 moved; Undo puts them back."
    static QString interruptedNotice(const vellumtide::OrganizeExecutor::Interruption& interruption);
    // "Moved n projects. <summary>."
    static QString runToast(qsizetype moves, const vellumtide::RelinkReport& report);
    // What a move of the candidate breaks: "~/.bashrc and ~/.gitconfig link into dotfiles: moving it leaves
    // them pointing nowhere until the move is undone."; nothing when no link leads into it.
    std::optional<QString> brokenLinksText(const vellumtide::OrganizeCandidate& candidate) const;
    // The worktree links a move mends: "api shares its git repository with ~/src/api-hotfix: after the
    // move git's own "git worktree repair" mends the links between them, and again on undo; where it
    // can't, api goes back where it was."; nothing without linked worktrees.
    std::optional<QString> worktreeText(const vellumtide::OrganizeCandidate& candidate) const;
    // The environments a move breaks: "The environment .venv of api holds absolute paths, so the move
    // breaks it: recreate it after the move."; nothing without any.
    std::optional<QString> environmentsText(const vellumtide::OrganizeCandidate& candidate) const;
    // The records outside the candidate that name it by path: "~/.vagrant.d/data/machine-index/index
    // (Vagrant's machine index) names api by its path: after the move it still names ~/dev/api. A Vagrant
    // machine runs from api: halt it (vagrant halt) before the move."; nothing when none does.
    std::optional<QString> outsideRecordsText(const vellumtide::OrganizeCandidate& candidate) const;
    // "zephyrproject is a west workspace: its repositories name each other by their places in it, so they
    // move together, never apart."; nothing for any other folder.
    std::optional<QString> workspaceText(const vellumtide::OrganizeCandidate& candidate) const;
    // What a project Organize moved this session must still do at `path`, its new place: "Recreate the
    // environment .venv: it was made for ~/src/api and stopped working with the move."; nothing when
    // the move broke none, or was undone.
    std::optional<QString> movedEnvironmentsText(const QString& path) const;

Q_SIGNALS:
    void changed();

private:
    struct Found;
    struct RunResult;
    struct UndoResult;
    struct RelinkResult;

    // Stores `value` and announces the change, only when it differs.
    template <typename T> void assign(T& field, const T& value)
    {
        if (field == value) return;
        field = value;
        Q_EMIT changed();
    }
    QFuture<void> refresh(bool mustFollow);
    QFuture<void> refreshWith(const Inputs& given);
    void applyFound(const Found& found, const QStringList& scannedPaths);
    void finishRefresh();
    QFuture<void> runEntries(const QList<vellumtide::OrganizeEntry>& entries);
    void applyRun(const RunResult& result);
    // One project of a run done: counted, and shown where the next refresh will find it when it moved.
    void applyProgress(const vellumtide::OrganizeExecutor::Progress& progress);
    // Hands the run's progress from its worker to the main thread, while the model lives.
    std::function<void(const vellumtide::OrganizeExecutor::Progress&)> progressReceiver();
    void applyUndo(const UndoResult& result, const vellumtide::OrganizeRun& run);
    // The notice of a run cut short, once.
    std::optional<QString> settleInterruptedRun();
    // "~/Desktop was left empty and stays: it is your Desktop folder." for each folder; empty for none.
    QString keptEmptyNotice(const QList<vellumtide::OrganizeExecutor::Failure>& folders) const;
    void applyRelink(const RelinkResult& result, const QString& missingPath, const QString& newPath);
    QFuture<void> endOperation();
    QString failureLine(const QString& path, const QString& message) const;
    QString journalFailure(const QString& message) const;
    // What an undo left of a record and when to undo again: "app is back at ~/Code/app, but its agent
    // history still points to ~/Projects/app: Claude Code is running. Undo again when it has finished."
    QString heldBackLine(const vellumtide::OrganizeExecutor::HeldBack& held) const;
    QSet<QString> protectedFolders() const;
    // The candidate that moves when `path` (normalised) is moved: the one the last refresh gathered at it
    // or, a tool's workspace, above it.
    vellumtide::OrganizeCandidate candidateFor(const QString& path) const;

    ToastCenter* m_toasts;
    const QString m_home;
    const bool m_homeOverridden;
    const std::shared_ptr<const vellumtide::AgentRelinker> m_relinker;
    const std::function<std::optional<vellumtide::ProcessLister::WorkingProcesses>()> m_workingProcesses;
    const vellumtide::OrganizeJournal m_journal;

    QString m_destinationRoot;
    vellumtide::OrganizeLayout m_layout = vellumtide::OrganizeLayout::byAgent;
    QMap<QString, QString> m_groupOverrides;
    QList<vellumtide::OrganizeEntry> m_entries;
    QSet<QString> m_selectedSources;
    // The ticks and unticks the user gave, by path: a refresh keeps them and gives the rest their default.
    QHash<QString, bool> m_userChoices;
    QList<vellumtide::OrphanedHistory> m_orphans;
    QList<vellumtide::OrganizeRun> m_runs;
    bool m_isRefreshing = false;
    bool m_isRunning = false;
    std::optional<vellumtide::OrganizeExecutor::Progress> m_runProgress;
    bool m_hasLoaded = false;
    QStringList m_failures;
    bool m_trashEmptySourceFolders = true;
    std::optional<vellumtide::OrganizeEntry> m_pendingMove;
    // Projects a run of this session moved, by their new place: their former place and the environments
    // (as named before the move) the move broke.
    QHash<QString, std::pair<QString, QStringList>> m_brokenEnvironments;
    // The folders a run of this session left empty that stay, by the run's id, as its notice says them.
    QHash<QUuid, QList<vellumtide::OrganizeExecutor::Failure>> m_keptEmptyFolders;
    QList<vellumtide::OrganizeCandidate> m_candidates;
    QHash<QString, QString> m_claimedPicks; // folders added by hand that the home's map gives to another
    QStringList m_manualFolders;
    vellumtide::ShellReferences m_shell;
    std::optional<vellumtide::ProcessLister::WorkingProcesses> m_processes;
    QStringList m_silentDrives;
    QList<vellumtide::OutsideRecords::Unread> m_unreadRecords;

    // Present while a refresh that must not be lost waits for the one under way.
    std::shared_ptr<QPromise<void>> m_followUp;
};

} // namespace mossgate
