#pragma once

#include "apps/AppsModelOptions.h"
#include "widgets/FeatureLoader.h"

#include "apps/AppInventory.h"
#include "apps/BrewOutdatedItem.h"
#include "apps/BrewService.h"
#include "scan/HomePlaces.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <stop_token>

namespace vellumtide {
struct AppRemovalOutcome;
struct TrashOutcome;
} // namespace vellumtide

namespace mossgate {

class ToastCenter;

// The Apps page's model: the installed applications with their Library data, the data left behind by
// removed ones, and Homebrew's outdated formulae and casks with the checks and upgrades that change
// them. Main thread only. The inventory is read on the model's own workers, and every brew run has a
// thread of its own, since one may block for an hour; brew's output lines reach the progress line by
// queued calls and count only while the operation that produced them is the current one. A load
// never prunes the selections. Destroying the model stops brew and waits for its threads.
class AppsModel : public FeatureLoader {
    Q_OBJECT
public:
    AppsModel(ToastCenter* toasts, AppsModelOptions options, QObject* parent = nullptr);
    ~AppsModel() override;

    // Awaited after a removal (an app, its data or left-behind data) has changed the disk and the page has
    // read it again.
    std::function<QFuture<void>()> onRemoved;

    const vellumtide::AppInventory& inventory() const { return m_inventory; }
    const QString& home() const { return m_options.home; }
    WorkspaceOpener& opener() const { return *m_options.opener; }
    AlertPresenter& alerts() const { return *m_options.alerts; }
    qint64 totalAppBytes() const;
    qint64 totalDataBytes() const;
    qint64 totalLeftoverBytes() const;
    QString sidebarSubtitle() const;
    // "1 app", "2 apps".
    static QString appCount(qsizetype apps);

    // Homebrew.
    bool brewInstalled() const { return m_brewInstalled; }
    const QList<vellumtide::BrewOutdatedItem>& outdated() const { return m_outdated; }
    QList<vellumtide::BrewOutdatedItem> outdatedCasks() const;
    QList<vellumtide::BrewOutdatedItem> outdatedFormulae() const;
    // Neither pinned nor upgraded since the last `brew update`.
    QList<vellumtide::BrewOutdatedItem> pendingOutdated() const;
    // Pending and not waiting for the user's password.
    QList<vellumtide::BrewOutdatedItem> upgradableNow() const;
    bool hasCheckedBrew() const { return m_hasCheckedBrew; }
    bool isCheckingBrew() const { return m_isCheckingBrew; }
    const std::optional<QDateTime>& lastBrewCheck() const { return m_lastBrewCheck; }
    const QSet<QString>& upgradingIDs() const { return m_upgradingIDs; }
    const QSet<QString>& upgradedIDs() const { return m_upgradedIDs; }
    bool isUpgradingAll() const { return m_isUpgradingAll; }
    // True once Stop After This One was pressed, until the run ends.
    bool isStoppingUpgradeAll() const { return m_stopUpgradeAll; }
    const QString& progressLine() const { return m_progressLine; }
    const std::optional<QString>& brewCheckError() const { return m_brewCheckError; }
    // Item id → the command for Terminal, for upgrades brew stopped to ask the password for.
    const QHash<QString, QString>& needsTerminal() const { return m_needsTerminal; }
    // A check, an upgrade or Update All runs.
    bool isBrewBusy() const;

    // Lines of what went wrong, for the page's alert.
    const QStringList& failures() const { return m_failures; }
    // Drops the first `shown` lines: those the alert showed when it was closed. Later ones stay.
    void dismissFailures(qsizetype shown);

    // Why the app the user asked to remove can't go now ("Krita is running. Quit it first."), until the
    // alert that says so is closed.
    const std::optional<QString>& refusal() const { return m_refusal; }
    void dismissRefusal();

    // App removal.
    const std::optional<vellumtide::InstalledApp>& removing() const { return m_removing; }
    const QSet<QString>& removalSelection() const { return m_removalSelection; }
    bool isRemovingApp() const { return m_isRemovingApp; }
    // Opens the remove sheet for `app` with its default ticks, or says why not in the refusal.
    void beginRemoval(const vellumtide::InstalledApp& app);
    // Closes the sheet without removing anything.
    void cancelRemoval();
    // Only exact matches can be ticked.
    void toggleRemovalItem(const vellumtide::AppDataItem& item);
    qint64 removalFreedBytes(const vellumtide::InstalledApp& app) const;
    QFuture<void> confirmRemoval();
    // The toast after `app` went: how, with how many data folders, and what it frees.
    static QString removalMessage(
        const vellumtide::InstalledApp& app, const vellumtide::AppRemovalOutcome& outcome);
    // Puts the command on the clipboard and says so in a toast.
    void copyTerminalCommand(const QString& command);

    // Left-behind data.
    const QSet<QString>& selectedLeftoverIDs() const { return m_selectedLeftoverIDs; }
    bool isRemovingLeftovers() const { return m_isRemovingLeftovers; }
    void toggleLeftover(const QString& bundleIdentifier);
    QList<vellumtide::OrphanedAppData> selectedLeftovers() const;
    // The files and folders of the ticked identifiers: what a move takes to the Trash.
    QList<vellumtide::AppDataItem> selectedLeftoverItems() const;
    qint64 selectedLeftoverBytes() const;
    // "1 left-behind item", "3 left-behind items".
    static QString leftBehindItems(qsizetype count);
    QFuture<void> removeSelectedLeftovers();

    // Homebrew operations; each does nothing while a conflicting one runs.
    QFuture<void> checkForUpdates();
    QFuture<void> upgrade(const vellumtide::BrewOutdatedItem& item);
    // Starts Update All and returns at once; the future ends after its closing refresh.
    QFuture<void> upgradeAll();
    // Lets the item being upgraded finish and starts no further one; the closing refresh still runs.
    void stopUpgradeAll();

protected:
    QFuture<void> loadPass() override;

private:
    enum class UpgradeResult { upgraded, passwordNeeded, failed };
    struct BrewOutcome;
    struct UpgradeAllRun;

    QFuture<void> refreshOutdated();
    qint64 nextProgressToken();
    void endProgress();
    vellumtide::BrewService::LineCallback showLines(qint64 token);
    template <typename Work> auto onBrewThread(Work work);
    QFuture<void> performUpgrade(const vellumtide::BrewOutdatedItem& item, std::optional<qint64> token,
        std::function<void(UpgradeResult)> done);
    void upgradeNext(const std::shared_ptr<UpgradeAllRun>& run);
    void finishUpgradeAll(const std::shared_ptr<UpgradeAllRun>& run);
    void finishBrewCheck();
    QSet<QString> sharedWithOtherApps(const vellumtide::InstalledApp& app) const;
    void reportRemoval(const vellumtide::InstalledApp& app, const vellumtide::AppRemovalOutcome& outcome);
    void reportLeftovers(
        const QList<vellumtide::OrphanedAppData>& orphans, const vellumtide::TrashOutcome& outcome);

    ToastCenter* m_toasts;
    const AppsModelOptions m_options;
    const bool m_brewInstalled;
    vellumtide::AppInventory m_inventory;
    // The apps' own folders, known to the home's map for every remover and the scan.
    vellumtide::HomePlaces m_places;
    QList<vellumtide::BrewOutdatedItem> m_outdated;
    bool m_hasCheckedBrew = false;
    bool m_isCheckingBrew = false;
    std::optional<QDateTime> m_lastBrewCheck;
    QSet<QString> m_upgradingIDs;
    QSet<QString> m_upgradedIDs;
    bool m_isUpgradingAll = false;
    bool m_stopUpgradeAll = false;
    QString m_progressLine;
    std::optional<QString> m_brewCheckError;
    qint64 m_progressToken = 0;
    QHash<QString, QString> m_needsTerminal;
    QStringList m_failures;
    std::optional<QString> m_refusal;
    std::optional<vellumtide::InstalledApp> m_removing;
    QSet<QString> m_removalSelection;
    bool m_isRemovingApp = false;
    QSet<QString> m_selectedLeftoverIDs;
    bool m_isRemovingLeftovers = false;
    std::stop_source m_stop;
    QThreadPool m_workers;
    QThreadPool m_brewThreads;
};

} // namespace mossgate
