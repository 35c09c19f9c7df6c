#pragma once

#include "footprint/DiskSpace.h"
#include "services/ToolFootprints.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace mossgate {

using vellumtide::DiskSpace;

// The overview page's model: the developer tools' footprints under `home` and the capacity of the
// volume that holds the user's real home folder. Main thread only.
class OverviewModel : public ToolFootprints {
    Q_OBJECT
public:
    struct Options {
        // The variables the tools' folders are looked for with.
        vellumtide::EnvironmentMap environment;
        // Measures one folder on a pool thread.
        std::function<DevToolComponent(const vellumtide::DevToolFootprint::Location&, std::stop_token)>
            measure;

        // The process's variables and real walks.
        static Options standard();
    };

    // `home` is the folder under which the tools' folders are looked for (the --home folder when given).
    explicit OverviewModel(QString home, QObject* parent = nullptr);
    OverviewModel(QString home, Options options, QObject* parent = nullptr);
    // Stops the walks still running, so quitting never waits for a measurement.
    ~OverviewModel() override;

    // Returns at once. Locates the tools' folders, measures them in parallel on a low-priority pool with
    // the disk space, and stores the results; the future ends when they are stored. Asked while a
    // measurement runs, it returns a finished future and one more measurement follows the running one,
    // so a change made meanwhile still reaches the figures. The last figures stay until new ones arrive.
    QFuture<void> refresh() override;
    // Returns at once. Reads the disk space again on the pool and stores it, keeping the tools' figures:
    // what a scan's work changes (the Trash, a move, a restore) shows without walking every tool's folder
    // again.
    QFuture<void> measureDisk();

    // What the page of `usage.area` counts, once it has loaded: from then on `usage` gives it in place of
    // the measurement of the tool's folders, so that the page, the sidebar and the overview's tile show one
    // figure, and follow the page's every reload. A usage without components says the page found nothing.
    void setPageUsage(const DevToolUsage& usage);
    // The figure of `area` is its page's alone, whatever its folders measure: until the page has given it
    // (setPageUsage), usage(area) gives none and figureKnown(area) is false, so no other figure shows first
    // and jumps once the page has loaded.
    void takeFigureFromPage(DevToolArea area);

    // At most one usage per area, in area order, as measured.
    const QList<DevToolUsage>& tools() const { return m_tools; }
    // What the disk bar may show of the tools: the usages of the areas on the home volume, each as usage()
    // gives it (a page's figure where its page gives one, so that the legend says what the tile and the
    // sidebar say), else the measured components on that volume. Of an area whose folders lie partly on
    // another volume, the bar shows the components on the home volume (see `onAnotherVolume`).
    QList<DevToolUsage> homeVolumeTools() const;
    // The components of usage(area) with bytes whose folder lies on another volume than the home's, which
    // the bar leaves out: "LM Studio".
    QStringList onAnotherVolume(DevToolArea area) const;
    // Whether usage(area) is known: measured, or given by its page where the page gives it.
    bool figureKnown(DevToolArea area) const;
    // Absent until the first measurement, and after one that could not read the volume.
    const std::optional<DiskSpace>& disk() const { return m_disk; }
    bool hasLoaded() const { return m_hasLoaded; }
    bool isLoading() const { return m_isLoading; }
    const QString& home() const { return m_home; }

    std::optional<DevToolUsage> usage(DevToolArea area) const override;

private:
    struct Plan;

    QFuture<void> measure();
    void walk(const Plan& plan, std::shared_ptr<QPromise<void>> stored);
    void store(const Plan& plan, const QList<DevToolComponent>& components);

    QString m_home;
    Options m_options;
    QList<DevToolUsage> m_tools;
    QList<DevToolUsage> m_homeVolumeTools; // the measured components on the home volume
    QMap<DevToolArea, QStringList> m_offHomeVolume; // per measured area: its folders' labels elsewhere
    QMap<DevToolArea, DevToolUsage> m_pageUsages;
    QList<DevToolArea> m_pagedAreas;
    std::optional<DiskSpace> m_disk;
    bool m_hasLoaded = false;
    bool m_isLoading = false;
    bool m_passPending = false;
    std::stop_source m_stop;
    // Declared last so that it is destroyed first: its destructor waits for walks that the stop request
    // has already cut short.
    QThreadPool m_utilityPool;
};

} // namespace mossgate
