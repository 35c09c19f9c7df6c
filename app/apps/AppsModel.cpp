/*
 * Runs the Apps page's work as chains of futures: blocking calls go to one of two thread pools,
 * and their results are applied to the model's members afterwards, followed by changed().
 * loadPass() fills the inventory and then the outdated list; a removal ends by loading again, and
 * upgrades end with refreshOutdated(). Busy flags are raised before the work is queued and turn
 * conflicting calls away until they fall. The operations share one progress line and one token
 * counter, so output that carries an older token is dropped.
 */
#include "apps/AppsModel.h"

#include "archive/ArchivesModel.h"
#include "services/ToastCenter.h"
#include "widgets/AsyncSteps.h"
#include "widgets/NextTurn.h"

#include "apps/AppRemover.h"
#include "apps/BrewError.h"
#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"
#include "base/Plural.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtConcurrent>

namespace mossgate {

using vellumtide::AppDataItem;
using vellumtide::BrewOutdatedItem;
using vellumtide::InstalledApp;
using vellumtide::OrphanedAppData;
using Style = ToastCenter::Toast::Style;

namespace {
// Brew runs are few but may each block a thread for an hour; none may wait for another's thread.
constexpr int brewThreadLimit = 16;

} // namespace

// How one brew command ended.
struct AppsModel::BrewOutcome {
    enum class Status { succeeded, needsPassword, failed };
    Status status = Status::succeeded;
    QString message; // the error's text
    QString command; // for Terminal, when brew asked for the password

    // Runs `work` and catches what it throws.
    template <typename Work> static BrewOutcome of(Work work)
    {
        // What these two handlers catch becomes an ordinary value, so the code that applies it
        // needs no handler of its own. Other exception types still pass into the future.
        try {
            work();
            return {};
        } catch (const vellumtide::BrewError& error) {
            // Only this kind fills `command`; performUpgrade() then keeps it under the item's id
            // in m_needsTerminal.
            if (error.kind() == vellumtide::BrewError::Kind::needsPassword)
                return { Status::needsPassword, error.message(), error.payload() };
            return { Status::failed, error.message(), {} };
        } catch (const vellumtide::Error& error) {
            return { Status::failed, error.message(), {} };
        }
    }
};

// One Update All: its items in order and what has happened so far.
struct AppsModel::UpgradeAllRun {
    QList<BrewOutdatedItem> items;
    // Index of the next item to start; it moves on as an item is taken, not when that item ends.
    qsizetype next = 0;
    qsizetype upgraded = 0;
    qsizetype needPassword = 0;
    // Finished only after the closing refresh, which is what ends the future upgradeAll() handed
    // out.
    QPromise<void> done;
};

// Homebrew is looked for once, here, and the answer is const: one installed later is noticed only
// by a new model.
AppsModel::AppsModel(ToastCenter* toasts, AppsModelOptions options, QObject* parent)
    : FeatureLoader(parent)
    , m_toasts(toasts)
    , m_options(std::move(options))
    , m_brewInstalled(vellumtide::BrewService::brewExecutable().has_value())
{
    m_brewThreads.setMaxThreadCount(brewThreadLimit);
}

AppsModel::~AppsModel()
{
    // The stop is requested first, so the waits need not last as long as a full brew run. The
    // waits must end before the members go, because callbacks from showLines() use `this` on a
    // brew thread.
    m_stop.request_stop();
    m_brewThreads.waitForDone();
    m_workers.waitForDone();
}

// The return type is deduced, so this definition must stand above its first use in the file.
template <typename Work> auto AppsModel::onBrewThread(Work work)
{
    return QtConcurrent::run(&m_brewThreads, std::move(work));
}

qint64 AppsModel::totalAppBytes() const
{
    qint64 total = 0;
    for (const InstalledApp& app : m_inventory.apps)
        total += app.sizeBytes;
    return total;
}

qint64 AppsModel::totalDataBytes() const
{
    qint64 total = 0;
    for (const InstalledApp& app : m_inventory.apps)
        total += app.dataBytes();
    return total;
}

qint64 AppsModel::totalLeftoverBytes() const
{
    qint64 total = 0;
    for (const OrphanedAppData& orphan : m_inventory.orphans)
        total += orphan.totalBytes();
    return total;
}

// Before the first load it names the subjects, later it counts them: 12 apps with one pending
// update give "12 apps, 1 update", and with none pending just "12 apps".
QString AppsModel::sidebarSubtitle() const
{
    if (!hasLoaded()) {
        // Homebrew is named only where it is at home or was found.
        if (vellumtide::PlatformWords::thisPlatform == vellumtide::PlatformWords::Platform::macOS
            || m_brewInstalled)
            return QStringLiteral("Apps, their data, Homebrew");
        return QStringLiteral("Apps and their data");
    }
    QString text = appCount(m_inventory.apps.size());
    if (const qsizetype pending = pendingOutdated().size(); pending > 0)
        text += QStringLiteral(", ") + vellumtide::Plural::counted(pending, "update", "updates");
    return text;
}

QString AppsModel::appCount(qsizetype apps)
{
    return vellumtide::Plural::counted(apps, "app", "apps");
}

// Pinned and already upgraded casks are included; pendingOutdated() is the list that leaves them
// out.
QList<BrewOutdatedItem> AppsModel::outdatedCasks() const
{
    QList<BrewOutdatedItem> casks;
    for (const BrewOutdatedItem& item : m_outdated)
        if (item.kind == BrewOutdatedItem::Kind::cask) casks.append(item);
    return casks;
}

QList<BrewOutdatedItem> AppsModel::outdatedFormulae() const
{
    QList<BrewOutdatedItem> formulae;
    for (const BrewOutdatedItem& item : m_outdated)
        if (item.kind == BrewOutdatedItem::Kind::formula) formulae.append(item);
    return formulae;
}

// m_outdated can still list an item that was just upgraded, so m_upgradedIDs hides it until the
// list is read again. Of five outdated items, one pinned and one upgraded, three are pending.
QList<BrewOutdatedItem> AppsModel::pendingOutdated() const
{
    QList<BrewOutdatedItem> pending;
    for (const BrewOutdatedItem& item : m_outdated)
        if (!item.isPinned && !m_upgradedIDs.contains(item.id())) pending.append(item);
    return pending;
}

// What Update All works through: if one of three pending items has a Terminal command waiting, two
// are left.
QList<BrewOutdatedItem> AppsModel::upgradableNow() const
{
    QList<BrewOutdatedItem> upgradable;
    for (const BrewOutdatedItem& item : pendingOutdated())
        if (!m_needsTerminal.contains(item.id())) upgradable.append(item);
    return upgradable;
}

// m_upgradingIDs is empty for a moment between two items of Update All and during its closing
// refresh, so the run's own flag is needed to keep this true throughout.
bool AppsModel::isBrewBusy() const
{
    return m_isCheckingBrew || m_isUpgradingAll || !m_upgradingIDs.isEmpty();
}

void AppsModel::dismissFailures(qsizetype shown)
{
    if (shown <= 0) return;
    // The list may have been replaced by a shorter one since the alert took its count. min() keeps
    // the removal in range: 3 shown with 1 line left removes 1.
    m_failures.remove(0, std::min(shown, m_failures.size()));
    Q_EMIT changed();
}

void AppsModel::dismissRefusal()
{
    if (!m_refusal) return;
    m_refusal.reset();
    Q_EMIT changed();
}

// Loading.

QFuture<void> AppsModel::loadPass()
{
    // Filled by the first step and read by the second; shared because each step is a lambda of its
    // own. Without Homebrew it stays empty and the scan gets no casks.
    auto casks = std::make_shared<QHash<QString, QString>>();
    const std::stop_token stop = m_stop.get_token();
    return AsyncSteps::sequence(this,
        { [this, casks, stop] {
             if (!m_brewInstalled) return AsyncSteps::done();
             return applyOnNextTurn(
                 onBrewThread([stop] { return vellumtide::BrewService::installedCasks(stop); }), this,
                 [casks](const QHash<QString, QString>& found) { *casks = found; });
         },
            [this, casks, stop] {
                using Scanned = std::pair<vellumtide::AppInventory, QList<vellumtide::HomeMap::Place>>;
                // *casks is read when this step runs, after the first step has filled it. The
                // worker gets copies of the options, so it touches no member of the model.
                auto scan = QtConcurrent::run(&m_workers,
                    [home = m_options.home, roots = m_options.roots, platform = m_options.platform,
                        casks = *casks, stop] {
                        vellumtide::AppInventory inventory
                            = vellumtide::AppInventory::scan(home, casks, roots, platform, stop);
                        QList<vellumtide::HomeMap::Place> places
                            = vellumtide::AppInventory::places(inventory);
                        return Scanned { std::move(inventory), std::move(places) };
                    });
                return applyOnNextTurn(scan, this, [this](const Scanned& scanned) {
                    // The places and the inventory come from one scan and are both set before
                    // changed(), so a listener never sees one without the other.
                    m_places.set(scanned.second);
                    m_inventory = scanned.first;
                    Q_EMIT changed();
                });
            },
            [this] {
                // A running Homebrew operation refreshes the list itself when it ends.
                if (!m_brewInstalled || isBrewBusy()) return AsyncSteps::done();
                return refreshOutdated();
            } });
}

// Reads Homebrew's outdated list on a brew thread. An error travels back as the variant's QString:
// the previous list then stays as it was and only m_brewCheckError changes, which the next
// successful read resets.
QFuture<void> AppsModel::refreshOutdated()
{
    using Result = std::variant<QList<BrewOutdatedItem>, QString>;
    const std::stop_token stop = m_stop.get_token();
    auto work = onBrewThread([stop]() -> Result {
        try {
            return vellumtide::BrewService::outdated(stop);
        } catch (const vellumtide::Error& error) {
            return error.message();
        }
    });
    return applyOnNextTurn(work, this, [this](const Result& result) {
        if (const auto* items = std::get_if<QList<BrewOutdatedItem>>(&result)) {
            m_outdated = *items;
            QSet<QString> ids;
            for (const BrewOutdatedItem& item : *items)
                ids.insert(item.id());
            // Both records are cut down to ids that brew still lists, as an item gone from the
            // list needs neither hiding nor a Terminal command. With a and b upgraded and only b
            // still listed, only b stays.
            m_upgradedIDs.intersect(ids);
            m_needsTerminal.removeIf([&ids](const auto& entry) { return !ids.contains(entry.key()); });
            m_brewCheckError.reset();
        } else {
            m_brewCheckError = std::get<QString>(result);
        }
        // Set after a failure too: it says that a check has ended, not that it succeeded.
        m_hasCheckedBrew = true;
        Q_EMIT changed();
    });
}

// Progress line.

qint64 AppsModel::nextProgressToken()
{
    // Taking a new token also makes the lines of the operation before it stale.
    return ++m_progressToken;
}

void AppsModel::endProgress()
{
    // Lines still queued become stale here. Without this, one could arrive after the clear and
    // stay on the page with nothing running.
    ++m_progressToken;
    m_progressLine.clear();
    Q_EMIT changed();
}

vellumtide::BrewService::LineCallback AppsModel::showLines(qint64 token)
{
    // The callback runs on a worker thread, so it reads no member there and only queues a call.
    // The token is compared when that call arrives: a line sent under token 4 is dropped once the
    // counter stands at 5. A repeated line is dropped as well, which saves a needless changed().
    return [this, token](const QString& line) {
        QMetaObject::invokeMethod(
            this,
            [this, token, line] {
                if (token != m_progressToken || line == m_progressLine) return;
                m_progressLine = line;
                Q_EMIT changed();
            },
            Qt::QueuedConnection);
    };
}

// App removal.

void AppsModel::beginRemoval(const InstalledApp& app)
{
    // Checked here because only the model knows which brew operations run; AppRemover::refusal()
    // is not told of them. Apps from other sources are not held back by a busy Homebrew.
    if (app.source == vellumtide::AppSource::homebrew && isBrewBusy()) {
        m_refusal = QStringLiteral("Homebrew is busy updating. Remove ") + app.name
            + QStringLiteral(" when it is done.");
        Q_EMIT changed();
        return;
    }
    if (const std::optional<QString> refusal
        = vellumtide::AppRemover::refusal(app, m_options.home, m_options.isRunning(app), m_options.roots)) {
        m_refusal = refusal;
        Q_EMIT changed();
        return;
    }
    // Two copies of one app list the same data: the other copy still uses it.
    m_removalSelection = vellumtide::AppRemover::defaultSelection(app).subtract(sharedWithOtherApps(app));
    // The ticks are already in place when changed() goes out, so the sheet opens with the right
    // selection.
    m_removing = app;
    Q_EMIT changed();
}

// Collects the data ids listed by any other app. If two copies of an app both list folder D, D is
// in the set for either copy, so beginRemoval() leaves it unticked.
QSet<QString> AppsModel::sharedWithOtherApps(const InstalledApp& app) const
{
    QSet<QString> shared;
    for (const InstalledApp& other : m_inventory.apps) {
        // Compared by location, not by identifier: a second copy of the same app must count as
        // another app.
        if (other.url == app.url) continue;
        for (const AppDataItem& item : other.data)
            shared.insert(item.id());
    }
    return shared;
}

void AppsModel::cancelRemoval()
{
    if (!m_removing) return;
    m_removing.reset();
    Q_EMIT changed();
}

void AppsModel::toggleRemovalItem(const AppDataItem& item)
{
    if (!item.isExactMatch) return;
    // remove() tells whether the id was ticked: if so it is now out, otherwise it is put in.
    if (!m_removalSelection.remove(item.id())) m_removalSelection.insert(item.id());
    Q_EMIT changed();
}

// Counts the app and its ticked items: an app of 200 MB with a ticked item of 50 MB and an
// unticked one of 30 MB gives 250 MB.
qint64 AppsModel::removalFreedBytes(const InstalledApp& app) const
{
    qint64 freed = app.sizeBytes;
    for (const AppDataItem& item : app.data)
        if (m_removalSelection.contains(item.id())) freed += item.sizeBytes;
    return freed;
}

QFuture<void> AppsModel::confirmRemoval()
{
    // Does nothing without an open sheet or while another removal runs.
    if (!m_removing || m_isRemovingApp) return AsyncSteps::done();
    const InstalledApp app = *m_removing;
    m_removing.reset();
    m_isRemovingApp = true;
    // The ticks become a fixed list here, so a later change to the selection does not reach a
    // removal under way.
    QList<AppDataItem> items;
    for (const AppDataItem& item : app.data)
        if (m_removalSelection.contains(item.id())) items.append(item);
    // The new token takes the progress line over from whatever operation held it.
    const qint64 token = nextProgressToken();
    Q_EMIT changed();

    // The work starts here, before the sequence is built; the first step only waits for its
    // result. isRunning() is called now, on the calling thread, and the worker gets just the
    // answer.
    auto removal = onBrewThread(
        [app, items, home = m_options.home, running = m_options.isRunning(app), onLine = showLines(token),
            roots = m_options.roots, stop = m_stop.get_token(), door = m_options.door] {
            return vellumtide::AppRemover::remove(app, items, home, running, onLine, roots, stop, door);
        });
    return AsyncSteps::sequence(this,
        { [this, app, removal] {
             return applyOnNextTurn(removal, this, [this, app](const vellumtide::AppRemovalOutcome& outcome) {
                 endProgress();
                 reportRemoval(app, outcome);
             });
         },
            [this] { return load(); }, [this] { return onRemoved ? onRemoved() : AsyncSteps::done(); },
            [this] {
                // Lowered only after the reload and onRemoved, so no second removal is confirmed
                // while the inventory still shows the old state.
                m_isRemovingApp = false;
                Q_EMIT changed();
                return AsyncSteps::done();
            } });
}

void AppsModel::reportRemoval(const InstalledApp& app, const vellumtide::AppRemovalOutcome& outcome)
{
    if (outcome.terminalCommand) copyTerminalCommand(*outcome.terminalCommand);
    m_failures = outcome.failures;
    Q_EMIT changed();
    // No method means the app itself did not go. The failures and any Terminal command have been
    // reported by then, and no success toast follows.
    if (!outcome.appMethod) return;
    m_toasts->post(removalMessage(app, outcome), Style::success);
}

QString AppsModel::removalMessage(const InstalledApp& app, const vellumtide::AppRemovalOutcome& outcome)
{
    using Method = vellumtide::AppRemovalOutcome::Method;
    using vellumtide::ByteCountFormatter::string;
    const qsizetype moved = outcome.trashedData.size();
    // flatpak deletes the app itself: only the data waits in the Trash.
    if (outcome.appMethod == Method::flatpak) {
        QString message = app.name + QStringLiteral(" uninstalled with Flatpak (") + string(app.sizeBytes);
        if (moved == 0) return message + QStringLiteral(").");
        // freedBytes is taken to include the app's own size, so that is subtracted to get the data
        // alone: 130 MB freed with an app of 100 MB reads as "(100 MB), and 2 data folders (30 MB)
        // moved to the Trash".
        return message + QStringLiteral("), and ")
            + vellumtide::Plural::counted(moved, "data folder", "data folders") + QStringLiteral(" (")
            + string(outcome.freedBytes - app.sizeBytes)
            + QStringLiteral(") moved to the Trash. Empty the Trash to free that space.");
    }
    // Here one total covers the app and its data, for example " moved to the Trash with 2 data
    // folders, 130 MB". The part about folders is left out when none moved.
    QString message = app.name
        + (outcome.appMethod == Method::homebrew ? QStringLiteral(" uninstalled with Homebrew")
                                                 : QStringLiteral(" moved to the Trash"));
    if (moved > 0)
        message
            += QStringLiteral(" with ") + vellumtide::Plural::counted(moved, "data folder", "data folders");
    return message + QStringLiteral(", ") + string(outcome.freedBytes)
        + QStringLiteral(". Empty the Trash to free the space.");
}

void AppsModel::copyTerminalCommand(const QString& command)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(command);
    m_toasts->post(QStringLiteral("Copied: ") + command, Style::info);
}

// Left-behind data.

void AppsModel::toggleLeftover(const QString& bundleIdentifier)
{
    if (!m_selectedLeftoverIDs.remove(bundleIdentifier)) m_selectedLeftoverIDs.insert(bundleIdentifier);
    Q_EMIT changed();
}

// Walks the inventory rather than the ticked ids, so a tick whose leftover is no longer there
// yields nothing, and the result keeps the inventory's order.
QList<OrphanedAppData> AppsModel::selectedLeftovers() const
{
    QList<OrphanedAppData> selected;
    for (const OrphanedAppData& orphan : m_inventory.orphans)
        if (m_selectedLeftoverIDs.contains(orphan.bundleIdentifier)) selected.append(orphan);
    return selected;
}

QList<AppDataItem> AppsModel::selectedLeftoverItems() const
{
    QList<AppDataItem> items;
    for (const OrphanedAppData& orphan : selectedLeftovers())
        items += orphan.items;
    return items;
}

QString AppsModel::leftBehindItems(qsizetype count)
{
    return vellumtide::Plural::counted(count, "left-behind item", "left-behind items");
}

qint64 AppsModel::selectedLeftoverBytes() const
{
    qint64 total = 0;
    for (const OrphanedAppData& orphan : selectedLeftovers())
        total += orphan.totalBytes();
    return total;
}

QFuture<void> AppsModel::removeSelectedLeftovers()
{
    // Both lists are copied before the move starts: a load may replace m_inventory meanwhile, and
    // the report must still name and size what was taken.
    const QList<OrphanedAppData> orphans = selectedLeftovers();
    const QList<AppDataItem> items = selectedLeftoverItems();
    if (items.isEmpty() || m_isRemovingLeftovers) return AsyncSteps::done();
    m_isRemovingLeftovers = true;
    Q_EMIT changed();
    // Moving many folders can take a while: never on the main thread.
    auto move = QtConcurrent::run(&m_workers, [items, home = m_options.home, door = m_options.door] {
        return vellumtide::AppRemover::removeData(items, home, door);
    });
    return AsyncSteps::sequence(this,
        { [this, orphans, move] {
             return applyOnNextTurn(move, this, [this, orphans](const vellumtide::TrashOutcome& outcome) {
                 reportLeftovers(orphans, outcome);
             });
         },
            [this] { return load(); }, [this] { return onRemoved ? onRemoved() : AsyncSteps::done(); },
            [this] {
                // Stays raised through the reload, so the same leftovers can't be sent to the
                // Trash again from an inventory that still lists them.
                m_isRemovingLeftovers = false;
                Q_EMIT changed();
                return AsyncSteps::done();
            } });
}

void AppsModel::reportLeftovers(
    const QList<OrphanedAppData>& orphans, const vellumtide::TrashOutcome& outcome)
{
    // A tick made while the move ran is the user's next choice: only what the move took goes from the
    // selection.
    for (const OrphanedAppData& orphan : orphans)
        m_selectedLeftoverIDs.remove(orphan.bundleIdentifier);
    m_failures.clear();
    // Apps keep folders of one name ("Cache", "logs"): an item is named by the app it was left by, and where
    // the app names its own items alike in several places (~/.cache/<id>, ~/.config/<id>), by its place too.
    QHash<QString, QString> nameOf;
    for (const OrphanedAppData& orphan : orphans) {
        // Names are counted within one app only, since the identifier put in front already keeps
        // the "logs" of two apps apart.
        QHash<QString, int> named;
        for (const AppDataItem& item : orphan.items)
            ++named[QFileInfo(item.url).fileName()];
        for (const AppDataItem& item : orphan.items) {
            const QFileInfo file(item.url);
            // A single "logs" left by org.example becomes "org.example/logs". If two of its items
            // are both named "data", each count is 2 and each name gets " in " and its folder's
            // path.
            nameOf.insert(item.url,
                orphan.bundleIdentifier + u'/' + file.fileName()
                    + (named.value(file.fileName()) > 1
                            ? QStringLiteral(" in ") + abbreviatedPath(file.path(), m_options.home)
                            : QString()));
        }
    }
    // A failure for a url that is not in the map falls back to its bare file name.
    for (const vellumtide::TrashFailure& failure : outcome.failures)
        m_failures.append(nameOf.value(failure.url, QFileInfo(failure.url).fileName()) + QStringLiteral(": ")
            + failure.message);
    Q_EMIT changed();
    // When nothing moved, the failure lines are the whole report.
    if (outcome.trashed.isEmpty()) return;
    // Only items that really moved are summed: if those of 10 and 20 MB went and one of 40 MB
    // failed, the toast says 30 MB.
    const QSet<QString> moved(outcome.trashed.cbegin(), outcome.trashed.cend());
    qint64 freed = 0;
    for (const OrphanedAppData& orphan : orphans)
        for (const AppDataItem& item : orphan.items)
            if (moved.contains(item.url)) freed += item.sizeBytes;
    m_toasts->post(QStringLiteral("Moved ") + leftBehindItems(outcome.trashed.size()) + QStringLiteral(" (")
            + vellumtide::ByteCountFormatter::string(freed) + QStringLiteral(") to the Trash."),
        Style::success);
}

// Homebrew.

QFuture<void> AppsModel::checkForUpdates()
{
    if (isBrewBusy()) return AsyncSteps::done();
    m_isCheckingBrew = true;
    const qint64 token = nextProgressToken();
    Q_EMIT changed();
    // Written by the first step and read by the two after it; shared so that it outlives this
    // function.
    auto updated = std::make_shared<bool>(false);
    auto update = onBrewThread([onLine = showLines(token), stop = m_stop.get_token()] {
        return BrewOutcome::of([&] { vellumtide::BrewService::update(onLine, stop); });
    });
    return AsyncSteps::sequence(this,
        { [this, update, updated] {
             return applyOnNextTurn(update, this, [this, updated](const BrewOutcome& outcome) {
                 *updated = outcome.status == BrewOutcome::Status::succeeded;
                 if (*updated) {
                     // After a fresh `brew update` an item upgraded earlier may be outdated again,
                     // and its old mark would hide it from pendingOutdated().
                     m_upgradedIDs.clear();
                 } else {
                     m_failures = { QStringLiteral("Homebrew: ") + outcome.message };
                 }
                 Q_EMIT changed();
             });
         },
            [this, updated] { return *updated ? refreshOutdated() : AsyncSteps::done(); },
            [this, updated] {
                // refreshOutdated() resets the error on success, so one found here comes from the
                // refresh just made. If the update itself failed, neither branch runs: the first
                // step has already set the message. The time of the last check moves only when
                // both succeeded.
                if (*updated && !m_brewCheckError) {
                    m_lastBrewCheck = QDateTime::currentDateTimeUtc();
                    const qsizetype pending = pendingOutdated().size();
                    m_toasts->post(pending == 0 ? QStringLiteral("Homebrew: everything is up to date.")
                                                : QStringLiteral("Homebrew: ")
                                + vellumtide::Plural::counted(pending, "update", "updates")
                                + QStringLiteral(" available."),
                        Style::info);
                } else if (*updated) {
                    m_failures = { QStringLiteral("Homebrew: ") + *m_brewCheckError };
                }
                finishBrewCheck();
                return AsyncSteps::done();
            } });
}

void AppsModel::finishBrewCheck()
{
    // The flag falls first because endProgress() emits changed(), and listeners should then find
    // the check over.
    m_isCheckingBrew = false;
    endProgress();
}

// Runs one upgrade for both upgrade() and upgradeNext(). Without a token brew's lines are
// discarded, so Update All's own "Updating 2 of 5" text stays in the progress line.
QFuture<void> AppsModel::performUpgrade(
    const BrewOutdatedItem& item, std::optional<qint64> token, std::function<void(UpgradeResult)> done)
{
    m_upgradingIDs.insert(item.id());
    Q_EMIT changed();
    const vellumtide::BrewService::LineCallback onLine
        = token ? showLines(*token) : vellumtide::BrewService::LineCallback([](const QString&) {});
    auto work = onBrewThread([item, onLine, stop = m_stop.get_token()] {
        return BrewOutcome::of([&] { vellumtide::BrewService::upgrade(item, onLine, stop); });
    });
    return applyOnNextTurn(work, this, [this, item, done](const BrewOutcome& outcome) {
        UpgradeResult result = UpgradeResult::upgraded;
        switch (outcome.status) {
        case BrewOutcome::Status::succeeded:
            // Hides the item from pendingOutdated() at once, though m_outdated lists it until the
            // next refresh.
            m_upgradedIDs.insert(item.id());
            m_needsTerminal.remove(item.id());
            break;
        case BrewOutcome::Status::needsPassword:
            // From now on upgradableNow() skips the item, so a later Update All does not run into
            // the same password question.
            m_needsTerminal.insert(item.id(), outcome.command);
            result = UpgradeResult::passwordNeeded;
            break;
        case BrewOutcome::Status::failed:
            // Appended rather than assigned, since Update All can collect a line from each of
            // several items.
            m_failures.append(item.name + QStringLiteral(": ") + outcome.message);
            result = UpgradeResult::failed;
            break;
        }
        m_upgradingIDs.remove(item.id());
        Q_EMIT changed();
        // Called last, because `done` may start the next upgrade or end the run, and both need
        // this item's records to be final.
        done(result);
    });
}

QFuture<void> AppsModel::upgrade(const BrewOutdatedItem& item)
{
    // Upgrades of two different items may run side by side; the same item, Update All or a check
    // turns this call away.
    if (m_upgradingIDs.contains(item.id()) || m_isUpgradingAll || m_isCheckingBrew) return AsyncSteps::done();
    const qint64 token = nextProgressToken();
    return AsyncSteps::sequence(this,
        { [this, item, token] {
             return performUpgrade(item, token, [this, item](UpgradeResult result) {
                 endProgress();
                 if (result == UpgradeResult::upgraded)
                     m_toasts->post(QStringLiteral("Updated ") + item.name + QStringLiteral(" to ")
                             + item.currentVersion + u'.',
                         Style::success);
             });
         },
            [this] { return refreshOutdated(); } });
}

QFuture<void> AppsModel::upgradeAll()
{
    if (isBrewBusy()) return AsyncSteps::done();
    auto run = std::make_shared<UpgradeAllRun>();
    // The list is fixed at the start: items that become outdated during the run wait for another
    // one. An empty list returns before any flag is raised.
    run->items = upgradableNow();
    if (run->items.isEmpty()) return AsyncSteps::done();
    m_isUpgradingAll = true;
    m_stopUpgradeAll = false;
    run->done.start();
    QFuture<void> finished = run->done.future();
    // The flags above need no changed() of their own, as the first item's performUpgrade() emits
    // it.
    upgradeNext(run);
    return finished;
}

void AppsModel::stopUpgradeAll()
{
    if (!m_isUpgradingAll || m_stopUpgradeAll) return;
    m_stopUpgradeAll = true;
    Q_EMIT changed();
}

// A stop is a flag read between items, never a kill: brew stopped in the middle of an upgrade may leave
// a half-replaced keg and its locks behind.
void AppsModel::upgradeNext(const std::shared_ptr<UpgradeAllRun>& run)
{
    // With three items and a stop asked for during the second, `next` is 2 here, so the run
    // finishes and the third never starts.
    if (m_stopUpgradeAll || run->next == run->items.size()) {
        finishUpgradeAll(run);
        return;
    }
    // After the increment `next` is the item's number counted from 1, as the text below needs: the
    // first of three gives "Updating 1 of 3".
    const BrewOutdatedItem item = run->items.at(run->next++);
    // Makes the lines of earlier operations stale, so none of them can overwrite the text set
    // next.
    ++m_progressToken;
    m_progressLine = QStringLiteral("Updating %1 of %2: %3")
                         .arg(QString::number(run->next), QString::number(run->items.size()), item.name);
    // The returned future is not needed: the run goes on through this callback, which also keeps
    // `run` alive. A failed item raises neither count, and the next one still starts.
    performUpgrade(item, std::nullopt, [this, run](UpgradeResult result) {
        if (result == UpgradeResult::upgraded) ++run->upgraded;
        if (result == UpgradeResult::passwordNeeded) ++run->needPassword;
        upgradeNext(run);
    });
}

void AppsModel::finishUpgradeAll(const std::shared_ptr<UpgradeAllRun>& run)
{
    endProgress();
    // The total includes items a stop left unstarted. With five items, three upgraded, one needing
    // the password and one failed, the toast reads "Updated 3 of 5 Homebrew items. 1 needs
    // Terminal (your password)." in the info style.
    const qsizetype total = run->items.size();
    QString summary = QStringLiteral("Updated %1 of %2 Homebrew %3.")
                          .arg(QString::number(run->upgraded), QString::number(total),
                              QLatin1String(total == 1 ? "item" : "items"));
    if (run->needPassword > 0)
        summary += u' ' + vellumtide::Plural::counted(run->needPassword, "needs", "need")
            + QStringLiteral(" Terminal (your password).");
    m_toasts->post(summary, run->upgraded == total ? Style::success : Style::info);
    // m_isUpgradingAll stays up during this refresh, so isBrewBusy() keeps other operations out
    // until the list is current.
    AsyncSteps::whenEnded(refreshOutdated(), this, [this, run] {
        m_isUpgradingAll = false;
        m_stopUpgradeAll = false;
        Q_EMIT changed();
        // Finished after the flags have fallen, so whoever waits for the run finds the model idle
        // again.
        run->done.finish();
    });
}

} // namespace mossgate
