#pragma once

#include "widgets/FeatureLoader.h"

#include "simulators/SimPlatform.h"
#include "simulators/SimulatorDevice.h"
#include "simulators/SimulatorRuntime.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <optional>
#include <stop_token>

namespace vellumtide {
class RuntimeRemover;
}

namespace mossgate {

class ToastCenter;

// The Simulators page's model: the installed simulator runtimes, the devices and the selected Xcode's
// simulator SDKs, the user's selection of runtimes, and the two permanent operations, deleting the
// selected runtimes and erasing a device. Main thread only; the tools run on the model's own workers,
// which it stops and waits for when it is destroyed. A load asked for while one runs makes that load go
// once more, and the caller's future ends after it, so the reload after a deletion or an erase always
// sees their result. Every change is announced by changed().
class SimulatorsModel : public FeatureLoader {
    Q_OBJECT
public:
    // How a deletion looks for the runtimes simctl removes in the background.
    struct Polling {
        double interval = 2.0; // seconds between two listings
        double timeout = 180.0; // seconds of pauses before the rest counts as still removing
    };

    // "--simulator-dry-run" among `arguments` makes deletions simctl's own dry runs and erases a toast.
    SimulatorsModel(ToastCenter* toasts, const QStringList& arguments, QObject* parent = nullptr);
    ~SimulatorsModel() override;

    Polling polling;

    const QList<vellumtide::SimulatorRuntime>& runtimes() const { return m_runtimes; }
    const QList<vellumtide::SimulatorDevice>& devices() const { return m_devices; }
    const QMap<vellumtide::SimPlatform, QString>& sdkVersions() const { return m_sdkVersions; }
    // The last failed load's message; a successful load clears it.
    const std::optional<QString>& loadError() const { return m_loadError; }
    const QSet<QString>& selectedRuntimeIDs() const { return m_selectedRuntimeIDs; }
    // Runtimes a running deletion has not settled yet; while any is here, the selection is locked.
    const QSet<QString>& deletingRuntimeIDs() const { return m_deletingRuntimeIDs; }
    const QSet<QString>& erasingDeviceIDs() const { return m_erasingDeviceIDs; }
    // The failure lines of the last deletion or erase.
    const QStringList& failures() const { return m_failures; }
    bool isDryRun() const { return m_isDryRun; }
    // Whether simulators can exist on this system: always on macOS; elsewhere only where a stand-in for
    // Xcode's tools is installed (as tests do), since Xcode itself runs on no other system.
    static bool runsHere();
    // What the page and the sidebar say where they don't.
    static QString notHereText();

    qint64 totalRuntimeBytes() const;
    qint64 totalDeviceBytes() const;
    // Deletable runtimes older than their platform's SDK, in list order.
    QList<vellumtide::SimulatorRuntime> runtimesOlderThanSDK() const;
    // The platform's SDK version when the runtime is older than it (deletable or not).
    std::optional<QString> newerSDKVersion(const vellumtide::SimulatorRuntime& runtime) const;
    QList<vellumtide::SimulatorRuntime> selectedRuntimes() const;
    qint64 selectedBytes() const;
    // Every device whose runtime identifier is the runtime's.
    QList<vellumtide::SimulatorDevice> devices(const vellumtide::SimulatorRuntime& on) const;
    // Devices holding at least 50,000,000 bytes of data, largest first, equal sizes in list order.
    QList<vellumtide::SimulatorDevice> largestDevices() const;
    // The devices that deleting `gone` takes with it: those on these runtimes whose runtime identifier no
    // other listed runtime shares (two builds of one version do), each once; never one left alone, whose
    // words the deletion adds to the failures instead.
    QList<vellumtide::SimulatorDevice> devicesDeletedWith(
        const QList<vellumtide::SimulatorRuntime>& gone) const;
    // The running devices that deleting `gone` shuts down first: every booted device on these runtimes,
    // also one that another build of the same version keeps, each once, in list order.
    QList<vellumtide::SimulatorDevice> devicesShutDownBy(
        const QList<vellumtide::SimulatorRuntime>& gone) const;

    // Ticks or unticks a deletable runtime; does nothing while a deletion runs.
    void toggle(const vellumtide::SimulatorRuntime& runtime);
    // Replaces the selection with runtimesOlderThanSDK().
    void selectOlderThanSDK();
    void clearFailures();

    // Deletes the selected runtimes permanently, then the devices only they served, reloads and
    // announces the outcome in one toast. Returns at once when nothing is selected or a deletion runs.
    QFuture<void> deleteSelectedRuntimes();
    // Erases the device's apps and data (the simulator stays), reloads and announces the space freed; a
    // device left alone is not erased, and its words become the failure.
    QFuture<void> eraseDevice(const vellumtide::SimulatorDevice& device);

protected:
    QFuture<void> loadPass() override;

private:
    struct Deletion;

    vellumtide::RuntimeRemover remover() const;
    void settleDeletion(const QString& runtimeID);
    QFuture<void> deleteDevicesOf(const QList<vellumtide::SimulatorRuntime>& removed);
    void announce(const Deletion& deletion);
    void finishErase(const vellumtide::SimulatorDevice& device, const std::optional<QString>& failure);
    void pruneSelection();
    template <typename T> void assign(T& field, T value);
    template <typename Work> auto onWorker(Work work);

    ToastCenter* m_toasts;
    const bool m_isDryRun;
    QList<vellumtide::SimulatorRuntime> m_runtimes;
    QList<vellumtide::SimulatorDevice> m_devices;
    QMap<vellumtide::SimPlatform, QString> m_sdkVersions;
    std::optional<QString> m_loadError;
    QSet<QString> m_selectedRuntimeIDs;
    QSet<QString> m_deletingRuntimeIDs;
    QSet<QString> m_erasingDeviceIDs;
    QStringList m_failures;
    std::stop_source m_stop;
    QThreadPool m_workers;
};

} // namespace mossgate
