#pragma once

#include "cleanup/SidebarSelection.h"
#include "overview/DiskSegment.h"
#include "overview/OverviewModel.h"
#include "overview/OverviewTile.h"

#include <QElapsedTimer>
#include <QWidget>

#include <optional>

class QToolButton;

namespace mossgate {

class ArchivesModel;
class DiskBar;
class DockerModel;
class Legend;
class LineLabel;
class OrganizeModel;
class ScanSession;
class SimulatorsModel;
class TileGrid;

// The overview page: the home volume's capacity split into what fills it, and a tile into every section.
// It keeps no figures of its own; every change of the models it reads redraws it.
class OverviewView : public QWidget {
    Q_OBJECT
public:
    OverviewView(ScanSession& session, SimulatorsModel& simulators, OrganizeModel& organize,
        ArchivesModel& archives, OverviewModel& overview, DockerModel& docker, QWidget* parent = nullptr);

    // What the disk chart is made of, each with its byte count.
    struct SegmentFigures {
        qint64 projects = 0;
        qint64 caches = 0;
        qint64 simulators = 0;
        QList<DevToolUsage> tools;
        std::optional<DiskSpace> disk;
        // Per tool, what of it lies on another disk and is left out of its part: named beside it.
        QMap<DevToolArea, QStringList> elsewhere = {};
    };
    // In chart order, each only when it has bytes; "Everything else", "Reserved by the system" and "Free"
    // only with a disk, the first only when the known parts leave some of the used space unexplained.
    static QList<DiskSegment> segments(const SegmentFigures& figures);

    // The chart as the page shows it now. The bar is the home volume's: the projects count only when
    // the scanned folder lies on it, and a tool only with its folders there.
    QList<DiskSegment> segments() const;
    // "your home folder" for the home folder itself, else the path as Organize shows it.
    QString folderLabel(const QString& path) const;
    // The project with the most safely reclaimable bytes, the earliest on a tie; none without projects.
    std::optional<QUuid> largestReclaimableProjectID() const;
    void select(const SidebarSelection& selection);
    // Turns on the sidebar's unsynced filter and selects the first unsynced project.
    void showUnsyncedProjects();
    // Measures the caches, the simulators and the tools again.
    void measureAgain();

private:
    QWidget* diskCard();
    void scheduleRender();
    void render();
    void renderDisk(const QList<DiskSegment>& segments);
    QList<OverviewTile::Content> spaceTiles();
    QList<OverviewTile::Content> workspaceTiles();
    bool rootOnHomeVolume() const;

    ScanSession& m_session;
    SimulatorsModel& m_simulators;
    OrganizeModel& m_organize;
    ArchivesModel& m_archives;
    OverviewModel& m_overview;
    DockerModel& m_docker;

    LineLabel* m_free = nullptr;
    LineLabel* m_capacity = nullptr;
    QToolButton* m_measureAgain = nullptr;
    DiskBar* m_bar = nullptr;
    Legend* m_legend = nullptr;
    QWidget* m_placeholder = nullptr;
    TileGrid* m_space = nullptr;
    TileGrid* m_workspace = nullptr;
    bool m_renderPending = false;
    QElapsedTimer m_lastRender;
    // The last scanned folder asked about, and whether the home volume holds it.
    mutable std::optional<std::pair<QString, bool>> m_rootVolume;
};

} // namespace mossgate
