/*
 * Holds the lists, selection, progress sets and failure texts that the simulator rows read, and
 * carries out loading, deletion and erasure. Service calls that list, delete or erase run on the
 * m_workers pool with a token of m_stop; their results are applied back on the model's thread,
 * where changed() tells the views to read again. Deletion and erasure are step sequences: mark the
 * ids as busy, do the work, reload, then report by toast. A dry run passes through the same states
 * but deletes and erases nothing.
 */
#include "simulators/SimulatorsModel.h"

#include "services/ToastCenter.h"
#include "widgets/AsyncSteps.h"
#include "widgets/NextTurn.h"

#include "simulators/RuntimeRemover.h"
#include "simulators/SimulatorService.h"

#include "base/ByteCountFormatter.h"
#include "base/Error.h"
#include "base/PlatformWords.h"
#include "base/Plural.h"

#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QtConcurrent>

#include <condition_variable>
#include <limits>
#include <mutex>

namespace mossgate {

using vellumtide::RuntimeRemover;
using vellumtide::SimPlatform;
using vellumtide::SimulatorDevice;
using vellumtide::SimulatorRuntime;
namespace SimulatorService = vellumtide::SimulatorService;

namespace {

constexpr qint64 largeDeviceBytes = 50'000'000;

// Sums that stop at the largest count instead of overflowing.
template <typename T, typename Bytes> qint64 totalBytes(const QList<T>& list, Bytes bytes)
{
    qint64 total = 0;
    for (const T& value : list) {
        // A negative size counts as 0, which keeps total non-negative and the subtraction in the
        // next line free of overflow.
        const qint64 add = std::max<qint64>(bytes(value), 0);
        // Compares before adding: with total 10 below the maximum, an add of 25 exceeds the room
        // left, 10, and the result is the maximum; an add of 10 still fits.
        total = add > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max()
                                                                 : total + add;
    }
    return total;
}

// What a listing on a worker gave: its value, or the failure's message.
template <typename T> struct Listing {
    std::optional<T> value;
    QString error;
};

template <typename T, typename Work> Listing<T> list(Work work)
{
    // Turns a vellumtide::Error into a message on the worker, so that the step storing the result
    // can test value instead of catching. Other exception types pass through.
    try {
        return { work(), {} };
    } catch (const vellumtide::Error& error) {
        return { std::nullopt, error.message() };
    }
}

// Runs `apply` on the thread of `context` and waits until it has run there, or until `stop` is requested
// (the owner of `context` requests it before it goes, so the wait never outlives it).
void awaitTurn(QObject* context, std::function<void()> apply, std::stop_token stop)
{
    struct Turn {
        std::mutex mutex;
        std::condition_variable_any ran;
        bool done = false;
    };
    // Shared with the queued call, because after a stop this function returns while that call may
    // still be waiting in the event queue.
    auto turn = std::make_shared<Turn>();
    QMetaObject::invokeMethod(
        context,
        [turn, apply = std::move(apply)] {
            // Runs before the lock is taken and done is set, so the waiting worker goes on only
            // after the effects are in place, and the mutex is not held during foreign code.
            apply();
            const std::lock_guard lock(turn->mutex);
            turn->done = true;
            turn->ran.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(turn->mutex);
    // The predicate covers a turn that ran before the wait began. The stop token matters when the
    // model is destroyed: its thread then sits in waitForDone() and cannot run the queued call.
    turn->ran.wait(lock, stop, [&turn] { return turn->done; });
}

// The runtimes a dry run has had simctl pretend to delete, so that the polling finds them gone.
class DryRunLedger {
public:
    void insert(const QString& id)
    {
        const QMutexLocker lock(&m_mutex);
        m_ids.insert(id);
    }
    QSet<QString> ids() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_ids;
    }

private:
    mutable QMutex m_mutex;
    QSet<QString> m_ids;
};

RuntimeRemover dryRunRemover()
{
    // The delete and the list callbacks below both hold the ledger, which keeps it alive after
    // this function returns.
    auto ledger = std::make_shared<DryRunLedger>();
    return RuntimeRemover([](const QStringList&, std::stop_token) {},
        [ledger](const QString& id, std::stop_token stop) {
            SimulatorService::deleteRuntime(id, true, stop);
            ledger->insert(id);
        },
        [ledger](std::stop_token stop) {
            QSet<QString> ids;
            for (const SimulatorRuntime& runtime : SimulatorService::runtimes(stop))
                ids.insert(runtime.id);
            // The real listing still contains the runtimes that were only pretended away; taking
            // out the ledger's ids makes them look gone, so the polling can finish.
            return ids - ledger->ids();
        },
        &RuntimeRemover::pause);
}

// One field of each runtime, each value once.
QSet<QString> runtimeValues(const QList<SimulatorRuntime>& runtimes, QString SimulatorRuntime::*field)
{
    QSet<QString> values;
    for (const SimulatorRuntime& runtime : runtimes)
        values.insert(runtime.*field);
    return values;
}

QString label(const SimulatorRuntime& runtime)
{
    return vellumtide::toString(runtime.platform) + u' ' + runtime.version;
}

// The system as the subject that opens a sentence: "macOS", elsewhere "The system".
QString systemOpeningASentence()
{
    using namespace vellumtide::PlatformWords;
    const QString system = operatingSystem();
    return thisPlatform == Platform::macOS ? system : system.left(1).toUpper() + system.mid(1);
}

} // namespace

// What one deletion needs from start to announcement, held by a shared pointer across the steps.
// The targets are copies, so their names and sizes can still be read after the reload has replaced
// the model's runtime list.
struct SimulatorsModel::Deletion {
    QList<SimulatorRuntime> targets;
    RuntimeRemover::Result result;
    // The names of the running devices the deletion shuts down before it deletes.
    QStringList shutDown;

    // Each target with the devices on it that run and must be shut down first.
    QList<RuntimeRemover::Item> items(const SimulatorsModel& model) const
    {
        // Reads the model, so it has to run on the model's thread before the work is handed to the
        // pool. Two targets that share a runtimeIdentifier both list the same booted devices.
        QList<RuntimeRemover::Item> items;
        for (const SimulatorRuntime& runtime : targets) {
            QStringList booted;
            for (const SimulatorDevice& device : model.devices(runtime))
                if (device.isBooted) booted.append(device.id);
            items.append({ runtime.id, booted });
        }
        return items;
    }

    QStringList failureLines() const
    {
        QStringList lines;
        // Walks the targets and not the result, so the lines come in the order of the runtime
        // list.
        for (const SimulatorRuntime& runtime : targets)
            if (const auto failed = result.failed.constFind(runtime.id); failed != result.failed.cend())
                lines.append(label(runtime) + QStringLiteral(": ") + *failed);
        return lines;
    }

    QList<SimulatorRuntime> removed() const
    {
        QList<SimulatorRuntime> list;
        for (const SimulatorRuntime& runtime : targets)
            if (result.removed.contains(runtime.id)) list.append(runtime);
        return list;
    }
};

SimulatorsModel::SimulatorsModel(ToastCenter* toasts, const QStringList& arguments, QObject* parent)
    : FeatureLoader(parent)
    , m_toasts(toasts)
    , m_isDryRun(arguments.contains(QStringLiteral("--simulator-dry-run")))
{
    // Room for a deletion's polling, an erase and a load's three listings at once.
    m_workers.setMaxThreadCount(6);
}

SimulatorsModel::~SimulatorsModel()
{
    // The stop has to come before the wait: a worker inside awaitTurn() waits for this very
    // thread, and waitForDone() would otherwise block on it for good.
    m_stop.request_stop();
    m_workers.waitForDone();
}

template <typename T> void SimulatorsModel::assign(T& field, T value)
{
    // An equal value emits nothing, so a reload that finds no difference causes no refresh of the
    // rows. Both arguments must have the same type T, which is why callers wrap a message in
    // std::optional.
    if (field == value) return;
    field = std::move(value);
    Q_EMIT changed();
}

template <typename Work> auto SimulatorsModel::onWorker(Work work)
{
    // The token is copied into the closure, so the work can watch for a stop without touching the
    // model from the pool's thread.
    return QtConcurrent::run(
        &m_workers, [work = std::move(work), stop = m_stop.get_token()] { return work(stop); });
}

qint64 SimulatorsModel::totalRuntimeBytes() const
{
    return totalBytes(m_runtimes, [](const SimulatorRuntime& runtime) { return runtime.sizeBytes; });
}

qint64 SimulatorsModel::totalDeviceBytes() const
{
    return totalBytes(m_devices, [](const SimulatorDevice& device) { return device.dataSizeBytes; });
}

QList<SimulatorRuntime> SimulatorsModel::runtimesOlderThanSDK() const
{
    QList<SimulatorRuntime> older;
    for (const SimulatorRuntime& runtime : m_runtimes)
        if (runtime.isDeletable && newerSDKVersion(runtime)) older.append(runtime);
    return older;
}

std::optional<QString> SimulatorsModel::newerSDKVersion(const SimulatorRuntime& runtime) const
{
    // nullopt has two meanings: no SDK is known for the platform, or the runtime is as new as the
    // SDK or newer. RuntimeRow tells them apart by looking in sdkVersions().
    const auto sdk = m_sdkVersions.constFind(runtime.platform);
    if (sdk == m_sdkVersions.cend() || SimulatorService::compareVersions(runtime.version, *sdk) >= 0)
        return std::nullopt;
    return *sdk;
}

QList<SimulatorRuntime> SimulatorsModel::selectedRuntimes() const
{
    QList<SimulatorRuntime> selected;
    for (const SimulatorRuntime& runtime : m_runtimes)
        if (m_selectedRuntimeIDs.contains(runtime.id)) selected.append(runtime);
    return selected;
}

qint64 SimulatorsModel::selectedBytes() const
{
    return totalBytes(selectedRuntimes(), [](const SimulatorRuntime& runtime) { return runtime.sizeBytes; });
}

QList<SimulatorDevice> SimulatorsModel::devices(const SimulatorRuntime& on) const
{
    QList<SimulatorDevice> list;
    for (const SimulatorDevice& device : m_devices)
        if (device.runtimeIdentifier == on.runtimeIdentifier) list.append(device);
    return list;
}

QList<SimulatorDevice> SimulatorsModel::largestDevices() const
{
    QList<SimulatorDevice> large;
    for (const SimulatorDevice& device : m_devices)
        if (device.dataSizeBytes >= largeDeviceBytes) large.append(device);
    // Largest first; the stable sort leaves devices of equal size in the order of the listing.
    std::stable_sort(large.begin(), large.end(),
        [](const SimulatorDevice& a, const SimulatorDevice& b) { return a.dataSizeBytes > b.dataSizeBytes; });
    return large;
}

QList<SimulatorDevice> SimulatorsModel::devicesDeletedWith(const QList<SimulatorRuntime>& gone) const
{
    const QSet<QString> goneIDs = runtimeValues(gone, &SimulatorRuntime::id);
    // Identifiers that a remaining runtime still serves. If builds A and B share one, deleting A
    // alone yields no devices for it, while deleting both yields its devices once, thanks to
    // taken. The ids in gone are left out explicitly because m_runtimes may still list them.
    QSet<QString> stillServed;
    for (const SimulatorRuntime& runtime : m_runtimes)
        if (!goneIDs.contains(runtime.id)) stillServed.insert(runtime.runtimeIdentifier);
    QList<SimulatorDevice> list;
    QSet<QString> taken;
    for (const SimulatorRuntime& runtime : gone) {
        if (stillServed.contains(runtime.runtimeIdentifier) || taken.contains(runtime.runtimeIdentifier))
            continue;
        taken.insert(runtime.runtimeIdentifier);
        for (const SimulatorDevice& device : devices(runtime))
            if (!device.leftAlone) list.append(device);
    }
    return list;
}

QList<SimulatorDevice> SimulatorsModel::devicesShutDownBy(const QList<SimulatorRuntime>& gone) const
{
    // Unlike devicesDeletedWith(), this counts a running device even when another build with the
    // same identifier stays: it is shut down all the same, though not deleted.
    const QSet<QString> identifiers = runtimeValues(gone, &SimulatorRuntime::runtimeIdentifier);
    QList<SimulatorDevice> running;
    for (const SimulatorDevice& device : m_devices)
        if (device.isBooted && identifiers.contains(device.runtimeIdentifier)) running.append(device);
    return running;
}

void SimulatorsModel::toggle(const SimulatorRuntime& runtime)
{
    if (!runtime.isDeletable || !m_deletingRuntimeIDs.isEmpty()) return;
    // remove() reports whether the id was there, so one line covers both directions: a selected id
    // goes, another is added.
    if (!m_selectedRuntimeIDs.remove(runtime.id)) m_selectedRuntimeIDs.insert(runtime.id);
    Q_EMIT changed();
}

void SimulatorsModel::selectOlderThanSDK()
{
    QSet<QString> older;
    for (const SimulatorRuntime& runtime : runtimesOlderThanSDK())
        older.insert(runtime.id);
    // Replaces the selection instead of adding to it, so ticks on runtimes that are not outdated
    // are cleared.
    assign(m_selectedRuntimeIDs, older);
}

void SimulatorsModel::clearFailures()
{
    assign(m_failures, {});
}

bool SimulatorsModel::runsHere()
{
#ifdef Q_OS_MACOS
    return true;
#else
    return SimulatorService::hasXcrun();
#endif
}

QString SimulatorsModel::notHereText()
{
    return tr("Xcode simulators run only on %1.").arg(vellumtide::PlatformWords::appleSystem());
}

QFuture<void> SimulatorsModel::loadPass()
{
    // Where simulators cannot run, the pass ends without an error. Elsewhere than on macOS,
    // runsHere() already asks for xcrun, so the error below concerns macOS.
    if (!runsHere()) return AsyncSteps::done();
    if (!SimulatorService::hasXcrun()) {
        assign(m_loadError, std::optional(SimulatorService::xcrunMissingMessage()));
        return AsyncSteps::done();
    }
    // A failed listing stops the others; so does the model going away.
    auto pass = std::make_shared<std::stop_source>();
    // Starts a listing at once on the pool. Each pass has a stop source of its own, so a failed
    // listing can end its siblings without stopping the model's other work; the callback passes a
    // stop of the model on to it, even one requested before the work began.
    const auto listing = [this, pass](auto work) {
        return onWorker([pass, work](std::stop_token model) {
            const std::stop_callback link(model, [pass] { pass->request_stop(); });
            return work(pass->get_token());
        });
    };
    const auto runtimes = listing([](std::stop_token stop) {
        return list<QList<SimulatorRuntime>>([&stop] { return SimulatorService::runtimes(stop); });
    });
    const auto devices = listing([](std::stop_token stop) {
        return list<QList<SimulatorDevice>>([&stop] { return SimulatorService::devices(stop); });
    });
    // Comes as a plain map without a Listing, so this one has no failure message to hand to the
    // steps below.
    const auto sdks = listing([](std::stop_token stop) { return SimulatorService::sdkVersions(stop); });

    // The listings are stored in this order; the first failure ends the pass once the others have ended.
    auto failure = std::make_shared<std::optional<QString>>();
    // Builds a step that waits for an already running listing and stores its value. The field is
    // captured by reference and must therefore be a member of the model, which outlives the call
    // of this function.
    const auto store = [this, pass, failure](auto listing, auto& field) -> AsyncSteps::Step {
        return [this, pass, failure, listing, &field] {
            // Keeps the first message: the listings stopped because of it may report errors of
            // their own, which must not replace it.
            if (*failure) return AsyncSteps::done();
            return applyOnNextTurn(listing, this, [this, pass, failure, &field](const auto& listed) {
                if (listed.value) {
                    assign(field, *listed.value);
                    return;
                }
                *failure = listed.error;
                pass->request_stop();
            });
        };
    };
    return AsyncSteps::sequence(this,
        { store(runtimes, m_runtimes), store(devices, m_devices),
            [this, devices, sdks, failure] {
                // After a failure, waits for the listings that may still be running, so that the
                // pass does not end while its workers are busy. Fields not reached by then keep
                // their earlier values.
                if (*failure) return AsyncSteps::all(this, { QFuture<void>(devices), QFuture<void>(sdks) });
                return applyOnNextTurn(sdks, this, [this](const QMap<SimPlatform, QString>& versions) {
                    assign(m_sdkVersions, versions);
                    // The old error goes only here, once the three listings have succeeded, so a
                    // pass that fails halfway does not clear it first.
                    assign(m_loadError, std::optional<QString>());
                    pruneSelection();
                });
            },
            [this, failure] {
                if (*failure) assign(m_loadError, *failure);
                return AsyncSteps::done();
            } });
}

void SimulatorsModel::pruneSelection()
{
    // Drops ids whose runtime has disappeared and keeps the other ticks across a reload. It relies
    // on m_runtimes having been stored before.
    assign(m_selectedRuntimeIDs, m_selectedRuntimeIDs & runtimeValues(m_runtimes, &SimulatorRuntime::id));
}

RuntimeRemover SimulatorsModel::remover() const
{
    RuntimeRemover remover = m_isDryRun ? dryRunRemover() : RuntimeRemover::standard();
    remover.pollInterval = polling.interval;
    remover.timeout = polling.timeout;
    return remover;
}

QFuture<void> SimulatorsModel::deleteSelectedRuntimes()
{
    // Takes the selection as it stands now, before the loop below empties it. A second call during
    // a deletion returns at once, since the deleting set is not empty.
    auto deletion = std::make_shared<Deletion>(Deletion { selectedRuntimes(), {}, {} });
    if (deletion->targets.isEmpty() || !m_deletingRuntimeIDs.isEmpty()) return AsyncSteps::done();
    // The names are noted in advance, because the devices may be gone or no longer booted by the
    // time announce() mentions them.
    for (const SimulatorDevice& device : devicesShutDownBy(deletion->targets))
        deletion->shutDown.append(device.name);
    m_failures.clear();
    for (const SimulatorRuntime& runtime : deletion->targets) {
        m_deletingRuntimeIDs.insert(runtime.id);
        m_selectedRuntimeIDs.remove(runtime.id);
    }
    Q_EMIT changed();

    // Called during the removal on the worker. A phase other than Removing means that this runtime
    // is finished, so its row loses the spinner without waiting for the rest of the batch;
    // awaitTurn() brings the change to the model's thread.
    const RuntimeRemover::OnPhase report
        = [this, stop = m_stop.get_token()](const QString& id, const RuntimeRemover::Phase& phase) {
              if (!std::holds_alternative<RuntimeRemover::Removing>(phase))
                  awaitTurn(
                      this, [this, id] { settleDeletion(id); }, stop);
          };
    // remover() and items() are evaluated here, on the model's thread, so the worker receives
    // finished copies and does not read the model's lists.
    const auto removal = onWorker([remover = remover(), items = deletion->items(*this), report](
                                      std::stop_token stop) { return remover.remove(items, report, stop); });
    return AsyncSteps::sequence(this,
        { [this, removal, deletion] {
             return applyOnNextTurn(removal, this, [this, deletion](const RuntimeRemover::Result& result) {
                 deletion->result = result;
                 // Catches targets that no phase has settled, including those still being removed
                 // in the background. For ids already settled it does nothing.
                 for (const SimulatorRuntime& runtime : deletion->targets)
                     settleDeletion(runtime.id);
             });
         },
            [this, deletion] {
                // Needs the lists from before the reload, to find which devices belonged to the
                // removed runtimes, so it precedes load(). A dry run skips it because no runtime
                // has really gone.
                return m_isDryRun ? AsyncSteps::done() : deleteDevicesOf(deletion->removed());
            },
            [this, deletion] {
                assign(m_failures, m_failures + deletion->failureLines());
                return load();
            },
            [this, deletion] {
                // Comes after the reload, so the toast appears when the rows already show the new
                // state.
                announce(*deletion);
                return AsyncSteps::done();
            } });
}

void SimulatorsModel::settleDeletion(const QString& runtimeID)
{
    // Can be called twice for one id; the second time remove() finds nothing and no signal is
    // sent.
    if (m_deletingRuntimeIDs.remove(runtimeID)) Q_EMIT changed();
}

// One simctl call per removed runtime, for the devices no runtime still installed serves: a second build
// of the same version keeps the devices it shares with the removed one.
QFuture<void> SimulatorsModel::deleteDevicesOf(const QList<SimulatorRuntime>& removed)
{
    QList<std::pair<QString, QStringList>> batches;
    const QList<SimulatorDevice> doomed = devicesDeletedWith(removed);
    QSet<QString> handled;
    QStringList leftAlone;
    for (const SimulatorRuntime& runtime : removed) {
        // Removed builds with a common identifier form one batch, labelled after the first of
        // them; otherwise the same devices would be deleted twice.
        if (handled.contains(runtime.runtimeIdentifier)) continue;
        handled.insert(runtime.runtimeIdentifier);
        QStringList ids;
        for (const SimulatorDevice& device : doomed)
            if (device.runtimeIdentifier == runtime.runtimeIdentifier) ids.append(device.id);
        if (!ids.isEmpty()) batches.append({ label(runtime), ids });
        // A device marked leftAlone is not in doomed; the text it carries goes into the failures
        // instead, even when no batch is left to run.
        for (const SimulatorDevice& device : devices(runtime))
            if (device.leftAlone) leftAlone.append(*device.leftAlone);
    }
    if (!leftAlone.isEmpty()) assign(m_failures, m_failures + leftAlone);
    if (batches.isEmpty()) return AsyncSteps::done();
    const auto deleting = onWorker([batches](std::stop_token stop) {
        QStringList lines;
        // The try is inside the loop, so a failed batch adds its line and the next one is still
        // attempted.
        for (const auto& [runtime, ids] : batches)
            try {
                SimulatorService::deleteDevices(ids, stop);
            } catch (const vellumtide::Error& error) {
                lines.append(
                    QStringLiteral("Devices of ") + runtime + QStringLiteral(": ") + error.message());
            }
        return lines;
    });
    return applyOnNextTurn(
        deleting, this, [this](const QStringList& lines) { assign(m_failures, m_failures + lines); });
}

void SimulatorsModel::announce(const Deletion& deletion)
{
    // Builds up to three sentences. With one runtime removed and another still going, the first
    // two appear, joined by ". " and closed with a full stop, in the info style. Failures are not
    // mentioned here; they stay in m_failures.
    const QList<SimulatorRuntime> removed = deletion.removed();
    const qsizetype still = deletion.result.stillRemoving.size();
    QStringList sentences;
    if (!removed.isEmpty()) {
        const QString freed = vellumtide::ByteCountFormatter::string(
            totalBytes(removed, [](const SimulatorRuntime& runtime) { return runtime.sizeBytes; }));
        sentences << (m_isDryRun ? QStringLiteral("Dry run: would delete %1 and free %2")
                                 : QStringLiteral("Deleted %1, freed %2"))
                         .arg(vellumtide::Plural::counted(removed.size(), "runtime", "runtimes"), freed);
    }
    if (still > 0)
        sentences << QStringLiteral("%1 is still removing %2 in the background; %3 will disappear shortly")
                         .arg(systemOpeningASentence(),
                             vellumtide::Plural::counted(still, "runtime", "runtimes"),
                             still == 1 ? QStringLiteral("it") : QStringLiteral("they"));
    // Where nothing went, the failures say what happened; a shutdown is no news of its own.
    if (!deletion.shutDown.isEmpty() && (!removed.isEmpty() || still > 0))
        sentences << (m_isDryRun ? QStringLiteral("Would shut down %1") : QStringLiteral("Shut down %1"))
                         .arg(QLocale().createSeparatedList(deletion.shutDown));
    if (sentences.isEmpty()) return;
    // The success style is kept for a real deletion that removed something and has nothing left in
    // the background.
    const bool quiet = m_isDryRun || still > 0 || removed.isEmpty();
    m_toasts->post(sentences.join(QStringLiteral(". ")) + u'.',
        quiet ? ToastCenter::Toast::Style::info : ToastCenter::Toast::Style::success);
}

QFuture<void> SimulatorsModel::eraseDevice(const SimulatorDevice& device)
{
    // A second request for a device already being erased is dropped, so one erase runs per device.
    if (m_erasingDeviceIDs.contains(device.id)) return AsyncSteps::done();
    if (device.leftAlone) {
        assign(m_failures, QStringList { *device.leftAlone });
        return AsyncSteps::done();
    }
    m_erasingDeviceIDs.insert(device.id);
    Q_EMIT changed();
    if (m_isDryRun) {
        m_toasts->post(
            QStringLiteral("Dry run: would erase ") + device.name, ToastCenter::Toast::Style::info);
        // Takes the mark off again in the same call, since no worker will do so later.
        finishErase(device, std::nullopt);
        return AsyncSteps::done();
    }
    const auto erase = onWorker([id = device.id](std::stop_token stop) -> std::optional<QString> {
        try {
            SimulatorService::eraseDevice(id, stop);
            return std::nullopt;
        } catch (const vellumtide::Error& error) {
            return error.message();
        }
    });
    // Carries the worker's outcome to the later steps: empty for success, otherwise the message. A
    // failed erase skips the reload, as nothing new is to be listed.
    auto failure = std::make_shared<std::optional<QString>>();
    return AsyncSteps::sequence(this,
        { [this, erase, failure] {
             return applyOnNextTurn(
                 erase, this, [failure](const std::optional<QString>& result) { *failure = result; });
         },
            [this, failure] { return *failure ? AsyncSteps::done() : load(); },
            [this, device, failure] {
                // The size comes from the copy made before the erase, so it tells what was there.
                // Passing both values in one arg() call keeps a device name that contains "%2"
                // from being filled in itself.
                if (!*failure)
                    m_toasts->post(
                        QStringLiteral("Erased %1, freed %2")
                            .arg(device.name, vellumtide::ByteCountFormatter::string(device.dataSizeBytes)),
                        ToastCenter::Toast::Style::success);
                // The busy mark stays until the reload is over, so the button is not enabled again
                // while the row still shows the old size.
                finishErase(device, *failure);
                return AsyncSteps::done();
            } });
}

void SimulatorsModel::finishErase(const SimulatorDevice& device, const std::optional<QString>& failure)
{
    // Written directly rather than through assign(), so that the message and the end of the busy
    // state reach the views with one changed(). A success leaves earlier failures standing.
    if (failure) m_failures = QStringList { device.name + QStringLiteral(": ") + *failure };
    m_erasingDeviceIDs.remove(device.id);
    Q_EMIT changed();
}

} // namespace mossgate
