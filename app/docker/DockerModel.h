#pragma once

#include "docker/DockerModelOptions.h"
#include "widgets/FeatureLoader.h"

#include "docker/DockerSnapshot.h"
#include "docker/DockerStatus.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <stop_token>

namespace mossgate {

class ToastCenter;

// The Docker page's model: the engine's state, a snapshot of its images, containers, volumes and build
// cache, and the user's selection, which every load prunes to what is still there and may be removed.
// Removals are permanent: they go through docker, never the Trash. Main thread only; docker runs on the
// model's own threads, and a command still running when the model goes is ended.
class DockerModel : public FeatureLoader {
    Q_OBJECT
public:
    // `arguments` are the process's; "--docker-dry-run" makes removals and clearing only say what they
    // would do.
    DockerModel(ToastCenter* toasts, const QStringList& arguments,
        DockerModelOptions options = DockerModelOptions::standard(), QObject* parent = nullptr);
    ~DockerModel() override;

    const std::optional<vellumtide::DockerStatus>& status() const { return m_status; }
    const std::optional<vellumtide::DockerSnapshot>& snapshot() const { return m_snapshot; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    const QSet<QString>& selectedImageIDs() const { return m_selectedImageIDs; }
    const QSet<QString>& selectedContainerIDs() const { return m_selectedContainerIDs; }
    const QSet<QString>& selectedVolumeNames() const { return m_selectedVolumeNames; }
    const QSet<QString>& busyContainerIDs() const { return m_busyContainerIDs; }
    bool isRemoving() const { return m_isRemoving; }
    bool isPruning() const { return m_isPruning; }
    bool isStartingDocker() const { return m_isStartingDocker; }
    // Whether Docker Desktop is the engine: the one that answered, or, with none answering, an installed
    // Desktop. Its words ("Docker Desktop", the space it gives back later) go only with it; on macOS the
    // engine always runs in Desktop's kind of virtual machine.
    bool isDesktopEngine() const;
    bool isDryRun() const { return m_isDryRun; }
    // One line per item the last failing action left unchanged: "name: reason".
    const QStringList& failures() const { return m_failures; }
    void clearFailures();

    qint64 runningContainerCount() const;
    QList<vellumtide::DockerImage> unusedImages() const;
    // The short summary's total when docker gave one, else the images' unique sizes added up.
    qint64 imagesTotalBytes() const;
    qint64 volumesTotalBytes() const;
    QList<vellumtide::DockerImage> selectedImages() const;
    QList<vellumtide::DockerContainer> selectedContainers() const;
    QList<vellumtide::DockerVolume> selectedVolumes() const;
    // Every selected key, also one no longer in the snapshot.
    qsizetype selectedCount() const;
    // Images by their unique size, containers and volumes by theirs.
    qint64 selectedBytes() const;
    QString sidebarSubtitle() const;
    // "12 images, 3 running".
    QString summary(const vellumtide::DockerSnapshot& snapshot) const;

    void toggleImage(const vellumtide::DockerImage& image);
    void toggleContainer(const vellumtide::DockerContainer& container);
    void toggleVolume(const vellumtide::DockerVolume& volume);
    void selectUnusedImages();

    // Starts a load, or makes the running one go once more; the future ends when the load has ended.
    QFuture<void> requestLoad() { return load(); }
    // Opens Docker Desktop and waits for its engine, then loads; nothing when Desktop isn't installed.
    QFuture<void> startDockerDesktop();
    QFuture<void> startContainer(const vellumtide::DockerContainer& container);
    QFuture<void> stopContainer(const vellumtide::DockerContainer& container);
    // Removes the selection (containers, then images, then volumes), reloads, and reports.
    QFuture<void> removeSelected();
    QFuture<void> pruneBuildCache();

protected:
    QFuture<void> loadPass() override;

private:
    struct Reading;
    struct Removal;
    struct RemovalOutcome;

    void applyReading(const Reading& reading);
    void pruneSelection();
    void clearSelection();
    QFuture<void> changeContainer(const vellumtide::DockerContainer& container, bool start);
    QFuture<void> waitForEngine();
    void checkEngineLater(const std::shared_ptr<QPromise<void>>& done, int checksLeft);
    // Runs on a worker: every kind one after another, each item counted only when docker confirms it.
    static RemovalOutcome removeAll(const Removal& removal, const vellumtide::DockerService::Setup& service);
    QFuture<void> finishRemoval(const RemovalOutcome& outcome);
    void finishPruning(const std::optional<qint64>& reclaimed);
    template <typename T> void assign(T& field, const T& value);
    void publish();

    ToastCenter* m_toasts;
    const bool m_isDryRun;
    DockerModelOptions m_options;
    std::stop_source m_stop;
    std::optional<vellumtide::DockerStatus> m_status;
    std::optional<vellumtide::DockerSnapshot> m_snapshot;
    std::optional<QString> m_loadError;
    QSet<QString> m_selectedImageIDs;
    QSet<QString> m_selectedContainerIDs;
    QSet<QString> m_selectedVolumeNames;
    QSet<QString> m_busyContainerIDs;
    bool m_isRemoving = false;
    bool m_isPruning = false;
    bool m_isStartingDocker = false;
    bool m_desktopInstalled = false;
    QStringList m_failures;
    bool m_changed = false;
    // Last, so that it is the first to go: it waits for the docker runs, which the stop request ends.
    QThreadPool m_pool;
};

} // namespace mossgate
