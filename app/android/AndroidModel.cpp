/*
 * Holds the Android page's state: the inventory of emulators and SDK components, the ticked ids,
 * the failures and whether a removal is running. Disk work runs on a pool with a single thread and
 * takes copies of what it needs; its results are applied back on the model's side. State changes
 * go through assign() or set m_changed, and publish() turns them into one changed() signal. A
 * removal clears the selection, runs removeAll() in the pool, then reloads before it reports.
 */
#include "android/AndroidModel.h"

#include "platform/WorkspaceOpener.h"
#include "services/ToastCenter.h"
#include "widgets/AsyncSteps.h"
#include "widgets/NextTurn.h"

#include "android/AndroidCatalog.h"
#include "base/ByteCountFormatter.h"
#include "base/Error.h"
#include "base/Plural.h"

#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace mossgate {

using vellumtide::AndroidAVD;
using vellumtide::AndroidComponent;
using vellumtide::AndroidComponentKind;
using vellumtide::AndroidInventory;
namespace AndroidCatalog = vellumtide::AndroidCatalog;

namespace {

template <typename T, typename Keep> QList<T> kept(const QList<T>& list, Keep keep)
{
    QList<T> result;
    for (const T& item : list)
        if (keep(item)) result.append(item);
    return result;
}

// The program's own errors carry a QString message; for other exceptions what() is read as UTF-8.
QString errorText(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const vellumtide::Error*>(&error)) return ours->message();
    return QString::fromUtf8(error.what());
}

} // namespace

// What removeAll() needs, copied before the work starts so that the pool thread never touches the
// model's members.
struct AndroidModel::Removal {
    QList<AndroidAVD> avds;
    QList<AndroidComponent> components;
    AndroidModelOptions options;
    AndroidCatalog::Environment environment;
};

struct AndroidModel::Outcome {
    qsizetype removed = 0;
    qint64 removedBytes = 0;
    QStringList failures;
};

AndroidModel::AndroidModel(
    ToastCenter* toasts, const QStringList& arguments, AndroidModelOptions options, QObject* parent)
    : FeatureLoader(parent)
    , m_toasts(toasts)
    , m_isDryRun(arguments.contains(QStringLiteral("--android-dry-run")))
    , m_options(std::move(options))
{
    // The token is stored in the options, so the copy of check that loadPass() hands to its worker
    // can be stopped by the destructor.
    m_options.check.stop = m_stop.get_token();
    // One read or removal at a time is all the page asks for.
    m_pool.setMaxThreadCount(1);
}

// The stop is requested before the members are destroyed, because QThreadPool's destructor waits
// for running work. removeAll() has no check of the token between items, so it goes on through its
// list.
AndroidModel::~AndroidModel()
{
    m_stop.request_stop();
}

// The prefixes keep emulators and components apart in the one set of ids. An id rests on the name
// or path alone, so a tick survives a reload that reads new sizes or dates.
QString AndroidModel::selectionID(const AndroidAVD& avd)
{
    return QStringLiteral("avd:") + avd.name;
}

QString AndroidModel::selectionID(const AndroidComponent& component)
{
    return QStringLiteral("sdk:") + component.url;
}

// Only a real difference marks the model as changed, so assigning an equal value sends no signal.
// Call publish() once the related fields are all set, or listeners would see them half updated.
template <typename T> void AndroidModel::assign(T& field, const T& value)
{
    if (field == value) return;
    field = value;
    m_changed = true;
}

void AndroidModel::publish()
{
    if (!m_changed) return;
    // Cleared before the signal, so a change that a listener makes during changed() is not wiped
    // out afterwards.
    m_changed = false;
    Q_EMIT changed();
}

void AndroidModel::clearFailures()
{
    assign(m_failures, QStringList {});
    publish();
}

// Kinds without a component are left out, and the order is that of allAndroidComponentKinds rather
// than of the inventory.
QList<AndroidComponentKind> AndroidModel::componentKinds() const
{
    QList<AndroidComponentKind> kinds;
    for (const AndroidComponentKind kind : vellumtide::allAndroidComponentKinds)
        if (!components(kind).isEmpty()) kinds.append(kind);
    return kinds;
}

QList<AndroidComponent> AndroidModel::components(AndroidComponentKind kind) const
{
    return kept(
        m_inventory.components, [kind](const AndroidComponent& component) { return component.kind == kind; });
}

QList<AndroidAVD> AndroidModel::selectedAVDs() const
{
    return kept(
        m_inventory.avds, [this](const AndroidAVD& avd) { return m_selectedIDs.contains(selectionID(avd)); });
}

QList<AndroidComponent> AndroidModel::selectedComponents() const
{
    return kept(m_inventory.components,
        [this](const AndroidComponent& component) { return m_selectedIDs.contains(selectionID(component)); });
}

qint64 AndroidModel::selectedBytes() const
{
    return totalBytes(selectedAVDs()) + totalBytes(selectedComponents());
}

// Leaves out emulators whose data folder lies outside the emulators folder.
QList<AndroidAVD> AndroidModel::countedAVDs() const
{
    QList<AndroidAVD> counted = m_inventory.avds;
    counted.removeIf([](const AndroidAVD& avd) { return avd.isOutside; });
    return counted;
}

QList<AndroidAVD> AndroidModel::removableAVDs() const
{
    return kept(m_inventory.avds, [](const AndroidAVD& avd) { return avd.isRemovable; });
}

QList<AndroidComponent> AndroidModel::removableComponents() const
{
    return kept(
        m_inventory.components, [](const AndroidComponent& component) { return component.isRemovable(); });
}

// An entry appears as soon as something of its kind is found, but its figure covers the removable
// part only. With two emulators in the folder, one removable at 6 GB and one not at 4 GB,
// "Emulators" shows 6 GB.
vellumtide::DevToolUsage AndroidModel::usage() const
{
    vellumtide::DevToolUsage usage { vellumtide::DevToolArea::android, {} };
    if (!m_inventory.components.isEmpty())
        usage.components.append({ QStringLiteral("Android SDK"), {}, totalBytes(removableComponents()) });
    if (!countedAVDs().isEmpty())
        usage.components.append({ QStringLiteral("Emulators"), {}, totalBytes(removableAVDs()) });
    return usage;
}

QString AndroidModel::subtitle() const
{
    if (!hasLoaded()) return tr("SDK and emulators");
    if (m_inventory.isEmpty()) return tr("Not installed");
    // Counts all emulators found, including those outside the folder that countedAVDs() drops.
    const qsizetype emulators = m_inventory.avds.size();
    return (emulators == 1 ? tr("1 emulator") : tr("%1 emulators").arg(emulators)) + QStringLiteral(", ")
        + vellumtide::Plural::counted(m_inventory.components.size(), "SDK package", "SDK packages");
}

void AndroidModel::toggle(const QString& id)
{
    // remove() returns false when the id was not in the set, which is the case where it has to be
    // added. The set is edited in place, past assign(), so the change is marked by hand.
    if (!m_selectedIDs.remove(id)) m_selectedIDs.insert(id);
    m_changed = true;
    publish();
}

void AndroidModel::reveal(const QString& path) const
{
    if (m_options.opener) m_options.opener->reveal(path);
}

// Options and environment are captured by value on the calling side, so the worker does not reach
// into the model. The places are set before applyInventory(), whose changed() signal lets
// listeners read both.
QFuture<void> AndroidModel::loadPass()
{
    using Read = std::pair<AndroidInventory, QList<vellumtide::HomeMap::Place>>;
    return applyOnNextTurn(
        QtConcurrent::run(&m_pool,
            [home = m_options.home, environment = m_options.environment(), check = m_options.check] {
                AndroidInventory inventory = AndroidCatalog::inventory(home, environment, check, check.stop);
                QList<vellumtide::HomeMap::Place> places
                    = AndroidCatalog::places(inventory, AndroidCatalog::locations(home, environment));
                return Read { std::move(inventory), std::move(places) };
            }),
        this, [this](const Read& read) {
            m_places.set(read.second);
            applyInventory(read.first);
        });
}

void AndroidModel::applyInventory(const AndroidInventory& inventory)
{
    assign(m_inventory, inventory);
    QSet<QString> removable;
    for (const AndroidAVD& avd : inventory.avds)
        if (avd.isRemovable) removable.insert(selectionID(avd));
    for (const AndroidComponent& component : inventory.components)
        if (component.isRemovable()) removable.insert(selectionID(component));
    // Ticks on items that are gone or no longer removable are dropped: with A and B ticked and B
    // now running and not removable, A remains. intersect() works in place, so it gets a copy;
    // otherwise assign() would compare the field with itself.
    assign(m_selectedIDs, QSet<QString>(m_selectedIDs).intersect(removable));
    m_changed = true; // hasLoaded may have turned true with this pass
    publish();
}

QFuture<void> AndroidModel::removeSelected()
{
    // The lists and the byte count must be taken before the selection is cleared below, since both
    // are worked out from the ticked ids.
    const QList<AndroidAVD> avds = selectedAVDs();
    const QList<AndroidComponent> components = selectedComponents();
    if ((avds.isEmpty() && components.isEmpty()) || m_isRemoving) return AsyncSteps::done();
    const qint64 bytes = selectedBytes();
    // Set before any work starts, this makes a second call return at once until finishRemoval() or
    // the dry run resets it.
    assign(m_isRemoving, true);
    assign(m_selectedIDs, QSet<QString> {});
    publish();
    if (m_isDryRun) {
        m_toasts->post(tr("Dry run: would move %1 Android items (%2) to the Trash.")
                           .arg(avds.size() + components.size())
                           .arg(vellumtide::ByteCountFormatter::string(bytes)),
            ToastCenter::Toast::Style::info);
        assign(m_isRemoving, false);
        publish();
        return AsyncSteps::done();
    }
    // Carries the result from the callback of the first step to the second step. It is shared
    // because both outlive this method.
    auto outcome = std::make_shared<Outcome>();
    const QFuture<void> removed
        = applyOnNextTurn(QtConcurrent::run(&m_pool, &AndroidModel::removeAll,
                              Removal { avds, components, m_options, m_options.environment() }),
            this, [outcome](const Outcome& result) { *outcome = result; });
    return AsyncSteps::sequence(
        this, { [removed] { return removed; }, [this, outcome] { return finishRemoval(*outcome); } });
}

// Runs on the pool thread and uses nothing but its argument. An item that fails does not stop the
// rest: if the second of three throws, removed is 2 and failures holds one line with its name and
// error.
AndroidModel::Outcome AndroidModel::removeAll(const Removal& removal)
{
    Outcome outcome;
    const auto attempt = [&outcome](const QString& name, qint64 bytes, const auto& remove) {
        try {
            remove();
            // Reached only when remove() did not throw, so the count and bytes cover finished
            // removals.
            ++outcome.removed;
            outcome.removedBytes += bytes;
        } catch (const std::exception& error) {
            outcome.failures << name + QStringLiteral(": ") + errorText(error);
        }
    };
    const AndroidModelOptions& options = removal.options;
    for (const AndroidAVD& avd : removal.avds)
        attempt(avd.name, avd.sizeBytes,
            [&] { AndroidCatalog::removeAVD(avd, options.home, removal.environment, options.steps); });
    for (const AndroidComponent& component : removal.components)
        attempt(component.displayName, component.sizeBytes,
            [&] { AndroidCatalog::remove(component, options.home, removal.environment, options.steps); });
    return outcome;
}

QFuture<void> AndroidModel::finishRemoval(const Outcome& outcome)
{
    // The reload comes first, so that onRemoved and the final report meet the new inventory. The
    // last step holds its own copy of the outcome, because it runs after this method has returned.
    return AsyncSteps::sequence(this,
        { [this] { return load(); }, [this] { return onRemoved ? onRemoved() : AsyncSteps::done(); },
            [this, outcome] {
                // Assigned even when empty, which clears the failures of an earlier removal.
                assign(m_failures, outcome.failures);
                if (outcome.removed > 0)
                    m_toasts->post(
                        tr("Moved %1 Android %2 (%3) to the Trash; the space comes back when you empty it.")
                            .arg(outcome.removed)
                            .arg(outcome.removed == 1 ? tr("item") : tr("items"))
                            .arg(vellumtide::ByteCountFormatter::string(outcome.removedBytes)),
                        ToastCenter::Toast::Style::success);
                // Reset last, so no new removal can start during the reload or onRemoved.
                assign(m_isRemoving, false);
                publish();
                return AsyncSteps::done();
            } });
}

} // namespace mossgate
