#pragma once

#include "android/AndroidModelOptions.h"
#include "widgets/FeatureLoader.h"

#include "android/AndroidInventory.h"
#include "footprint/DevToolUsage.h"
#include "scan/HomePlaces.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <stop_token>

namespace mossgate {

class ToastCenter;

// The sum of the items' sizes.
template <typename T> qint64 totalBytes(const QList<T>& items)
{
    qint64 sum = 0;
    for (const T& item : items)
        sum += item.sizeBytes;
    return sum;
}

// The Android page's model: the last inventory of SDK packages and emulators, the user's selection
// ("avd:" + name, "sdk:" + folder), which every load prunes to what is still there and removable, and
// the failure lines of the last removal. Removals move items to the Trash one at a time, emulators
// first, then reload and report. Main thread only; the disk is read on the model's own threads.
class AndroidModel : public FeatureLoader {
    Q_OBJECT
public:
    // `arguments` are the process's; "--android-dry-run" makes a removal only say what it would move.
    AndroidModel(ToastCenter* toasts, const QStringList& arguments = {},
        AndroidModelOptions options = AndroidModelOptions::standard(), QObject* parent = nullptr);
    ~AndroidModel() override;

    // Awaited after a real removal, whatever its outcome, before the failures and the toast.
    std::function<QFuture<void>()> onRemoved;

    static QString selectionID(const vellumtide::AndroidAVD& avd);
    static QString selectionID(const vellumtide::AndroidComponent& component);

    const vellumtide::AndroidInventory& inventory() const { return m_inventory; }
    const QSet<QString>& selectedIDs() const { return m_selectedIDs; }
    bool isRemoving() const { return m_isRemoving; }
    bool isDryRun() const { return m_isDryRun; }
    // One line per item the last removal left: "name: reason".
    const QStringList& failures() const { return m_failures; }
    void clearFailures();

    // The kinds with at least one component, in the kinds' own order.
    QList<vellumtide::AndroidComponentKind> componentKinds() const;
    QList<vellumtide::AndroidComponent> components(vellumtide::AndroidComponentKind kind) const;
    // The selected items still in the inventory, in its order.
    QList<vellumtide::AndroidAVD> selectedAVDs() const;
    QList<vellumtide::AndroidComponent> selectedComponents() const;
    qint64 selectedBytes() const;
    // The emulators whose data folder is in the emulators folder. One a registration leads elsewhere shows
    // only its size on disk.
    QList<vellumtide::AndroidAVD> countedAVDs() const;
    // What the page's buttons can free, item by item: the figures of the page, the sidebar and the overview
    // count these and nothing else.
    QList<vellumtide::AndroidAVD> removableAVDs() const;
    QList<vellumtide::AndroidComponent> removableComponents() const;
    // What the page's buttons can free, as the tool's usage, under the names of the tools' folders:
    // "Android SDK" for the packages that may be removed, "Emulators" for the emulators that may, each left
    // out when the page lists none. A package Android Studio needs, a system image an emulator boots, an
    // emulator that runs, can't be checked or lies outside its folder stay, so they count in neither. For
    // the sidebar and the overview, once the model has loaded.
    vellumtide::DevToolUsage usage() const;
    // The sidebar's line.
    QString subtitle() const;

    // Adds the id to the selection, or takes it out when it is there.
    void toggle(const QString& id);
    // Moves the selection to the Trash (or, in a dry run, only says so); nothing when nothing is
    // selected or a removal runs.
    QFuture<void> removeSelected();
    // Shows the item in the file manager.
    void reveal(const QString& path) const;

protected:
    QFuture<void> loadPass() override;

private:
    struct Removal;
    struct Outcome;

    void applyInventory(const vellumtide::AndroidInventory& inventory);
    static Outcome removeAll(const Removal& removal);
    QFuture<void> finishRemoval(const Outcome& outcome);
    template <typename T> void assign(T& field, const T& value);
    void publish();

    ToastCenter* m_toasts;
    const bool m_isDryRun;
    AndroidModelOptions m_options;
    std::stop_source m_stop;
    vellumtide::AndroidInventory m_inventory;
    // The SDK and the emulators' folder, known to the home's map for every remover and the scan.
    vellumtide::HomePlaces m_places;
    QSet<QString> m_selectedIDs;
    bool m_isRemoving = false;
    QStringList m_failures;
    bool m_changed = false;
    // Last, so that it is the first to go: it waits for the running read, which the stop request ends.
    QThreadPool m_pool;
};

} // namespace mossgate
