/*
 * Builds the overview page and keeps it current: a disk card on top, then two grids of tiles.
 * Change signals from the models lead to scheduleRender, which folds a burst of them into one
 * later render; render reads the models afresh and hands the results to the bar, the legend and
 * the grids. Clicks run the other way, mostly through select into the scan session. Between
 * renders the page remembers only its render timing and whether the scanned folder lies on the
 * home volume. The widgets must exist before the first render, which writes through their pointers
 * unchecked.
 */
#include "overview/OverviewView.h"

#include "archive/ArchivesModel.h"
#include "cleanup/ScanSession.h"
#include "docker/DockerModel.h"
#include "organize/OrganizeModel.h"
#include "overview/DiskBar.h"
#include "overview/Legend.h"
#include "overview/OverviewTiles.h"
#include "overview/PlaceholderBar.h"
#include "overview/TileGrid.h"
#include "overview/ToolTile.h"
#include "simulators/SimulatorsModel.h"
#include "widgets/CardBackground.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/PageLayout.h"

#include "agents/AgentHistoryIndex.h"
#include "base/ByteCountFormatter.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mossgate {

using vellumtide::ByteCountFormatter::string;
using Kind = SidebarSelection::Kind;

namespace {

LineLabel* sectionHeader(const QString& title, QWidget* parent)
{
    auto* header = new LineLabel(title, Fonts::system(12, QFont::DemiBold), Color::textSecondary, parent);
    header->setContentsMargins(2, 6, 0, 0);
    return header;
}

} // namespace

OverviewView::OverviewView(ScanSession& session, SimulatorsModel& simulators, OrganizeModel& organize,
    ArchivesModel& archives, OverviewModel& overview, DockerModel& docker, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_simulators(simulators)
    , m_organize(organize)
    , m_archives(archives)
    , m_overview(overview)
    , m_docker(docker)
{
    setObjectName(QStringLiteral("OverviewView"));
    // The column belongs to the content widget inside the scroll area, so headers and grids are
    // parented to that widget and not to the page. The disk card is created on the page, and
    // addWidget moves it over.
    QVBoxLayout* column = PageLayout::scrollingColumn(this);
    QWidget* content = column->parentWidget();
    column->addWidget(diskCard());
    column->addWidget(sectionHeader(tr("Space"), content));
    m_space = new TileGrid(content);
    m_space->setObjectName(QStringLiteral("spaceTiles"));
    column->addWidget(m_space);
    column->addWidget(sectionHeader(tr("Workspace"), content));
    m_workspace = new TileGrid(content);
    m_workspace->setObjectName(QStringLiteral("workspaceTiles"));
    column->addWidget(m_workspace);

    // The braced list compiles only while the signals share one signature; a signal with other
    // parameters needs a connect of its own.
    for (const auto signal :
        { &ScanSession::rootURLChanged, &ScanSession::isScanningChanged, &ScanSession::projectsChanged,
            &ScanSession::itemsByProjectChanged, &ScanSession::gitDetailsByProjectChanged,
            &ScanSession::sizeByItemChanged, &ScanSession::globalCachesChanged,
            &ScanSession::cacheSizeByIDChanged, &ScanSession::isCacheScanningChanged })
        connect(&session, signal, this, &OverviewView::scheduleRender);
    connect(&simulators, &SimulatorsModel::changed, this, &OverviewView::scheduleRender);
    connect(&organize, &OrganizeModel::changed, this, &OverviewView::scheduleRender);
    connect(&archives, &ArchivesModel::changed, this, &OverviewView::scheduleRender);
    connect(&overview, &OverviewModel::changed, this, &OverviewView::scheduleRender);
    connect(&docker, &DockerModel::changed, this, &OverviewView::scheduleRender);
    // Rendered directly, so the page has its content before the event loop runs. This has to stay
    // after diskCard and both grids, whose pointers it uses.
    render();
}

// Creates the card with its labels empty and its bar without segments; renderDisk fills them and
// decides what is visible. The member pointers set here are null until this has run.
QWidget* OverviewView::diskCard()
{
    auto* card = new CardBackground(Color::surface, this);
    card->setObjectName(QStringLiteral("diskCard"));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(14);

    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(
        new LineLabel(tr("Overview"), Fonts::system(18, QFont::Bold), Color::textPrimary, card));
    titles->addWidget(new LineLabel(tr("Where your disk space goes, and what developer tools keep on it."),
        Fonts::system(12), Color::textSecondary, card, Qt::ElideRight));
    // The stretch gives the titles all spare width, so the capacity figures and the button stay at
    // the right edge.
    top->addLayout(titles, 1);
    auto* capacity = new QVBoxLayout;
    capacity->setSpacing(2);
    m_free = new LineLabel(QString(), Fonts::system(20, QFont::DemiBold), Color::textPrimary, card);
    m_free->setObjectName(QStringLiteral("freeSpace"));
    m_free->setAlignment(Qt::AlignRight);
    m_capacity = new LineLabel(QString(), Fonts::system(11), Color::textSecondary, card);
    m_capacity->setObjectName(QStringLiteral("capacity"));
    m_capacity->setAlignment(Qt::AlignRight);
    capacity->addWidget(m_free, 0, Qt::AlignRight);
    capacity->addWidget(m_capacity, 0, Qt::AlignRight);
    top->addLayout(capacity);
    top->addSpacing(14);
    m_measureAgain = new QToolButton(card);
    m_measureAgain->setObjectName(QStringLiteral("measureAgain"));
    m_measureAgain->setIcon(Icons::icon(QStringLiteral("arrow.clockwise")));
    m_measureAgain->setAutoRaise(true);
    m_measureAgain->setToolTip(tr("Measure again"));
    m_measureAgain->setAccessibleName(tr("Measure again"));
    connect(m_measureAgain, &QToolButton::clicked, this, &OverviewView::measureAgain);
    top->addWidget(m_measureAgain, 0, Qt::AlignBottom);
    rows->addLayout(top);

    // All three go into the layout for good. renderDisk shows either the bar with its legend or
    // the placeholder, and hidden widgets take up no room.
    m_bar = new DiskBar(card);
    m_bar->setObjectName(QStringLiteral("diskBar"));
    m_legend = new Legend(card);
    m_legend->setObjectName(QStringLiteral("legend"));
    m_placeholder = new PlaceholderBar(card);
    m_placeholder->setObjectName(QStringLiteral("placeholderBar"));
    rows->addWidget(m_bar);
    rows->addWidget(m_legend);
    rows->addWidget(m_placeholder);
    return card;
}

QList<DiskSegment> OverviewView::segments(const SegmentFigures& figures)
{
    QList<DiskSegment> result;
    // Drops zero and negative counts alike, so callers can pass a difference without checking its
    // sign. The order of the calls is the order of the chart.
    const auto append = [&result](SegmentKind kind, const QString& name, qint64 bytes) {
        if (bytes > 0) result << DiskSegment { kind, name, bytes };
    };
    append(SegmentKind::of(SegmentKind::Case::projects), tr("Project artifacts"), figures.projects);
    append(SegmentKind::of(SegmentKind::Case::caches), tr("Global caches"), figures.caches);
    append(SegmentKind::of(SegmentKind::Case::simulators), tr("Simulators"), figures.simulators);
    for (const DevToolUsage& usage : figures.tools) {
        // An area missing from the map yields an empty list, and its name then gets no suffix. The
        // bytes elsewhere are named only, never added to the count.
        const QStringList elsewhere = figures.elsewhere.value(usage.area);
        append(SegmentKind::tool(usage.area),
            ToolTile::title(usage.area)
                + (elsewhere.isEmpty()
                        ? QString()
                        : tr(" (%1 on another disk)").arg(elsewhere.join(QStringLiteral(", ")))),
            usage.totalBytes());
    }
    if (!figures.disk) return result;
    // Summed before the remaining parts are appended, so that it holds only the measured ones.
    qint64 known = 0;
    for (const DiskSegment& segment : result)
        known += segment.bytes;
    // Reserved space is taken as part of the used space and has its own segment, so it is
    // subtracted here to avoid counting it twice. With 400 used, 20 reserved and 150 known, 230 is
    // left. With 390 known the result is -10, and append drops the segment.
    append(SegmentKind::of(SegmentKind::Case::other), tr("Everything else"),
        figures.disk->used() - figures.disk->reserved - known);
    append(
        SegmentKind::of(SegmentKind::Case::reserved), tr("Reserved by the system"), figures.disk->reserved);
    append(SegmentKind::of(SegmentKind::Case::free), tr("Free"), figures.disk->available);
    return result;
}

// Gathers the figures for the static overload. Only areas with something on another volume enter
// the map, and a scanned folder off the home volume counts as 0, which leaves the projects out of
// the chart.
QList<DiskSegment> OverviewView::segments() const
{
    QMap<DevToolArea, QStringList> elsewhere;
    for (const DevToolArea area : vellumtide::allDevToolAreas)
        if (const QStringList parts = m_overview.onAnotherVolume(area); !parts.isEmpty())
            elsewhere.insert(area, parts);
    return segments({ rootOnHomeVolume() ? m_session.totalReclaimableBytes() : 0,
        m_session.totalCacheBytesBesideProjects(),
        m_simulators.totalRuntimeBytes() + m_simulators.totalDeviceBytes(), m_overview.homeVolumeTools(),
        m_overview.disk(), elsewhere });
}

// Remembers the answer together with the path it was asked for, because every render asks again.
// It is worked out anew only when the path differs; no folder counts as the empty path.
bool OverviewView::rootOnHomeVolume() const
{
    const QString root = m_session.rootURL().value_or(QString());
    if (!m_rootVolume || m_rootVolume->first != root)
        m_rootVolume = std::pair(root, vellumtide::DiskSpace::sameVolume(root, QDir::homePath()));
    return m_rootVolume->second;
}

// Both paths are normalized before the comparison, so two spellings of the home folder that
// normalize alike are recognized as the same.
QString OverviewView::folderLabel(const QString& path) const
{
    using vellumtide::AgentHistoryIndex;
    if (AgentHistoryIndex::normalize(path) == AgentHistoryIndex::normalize(m_organize.home()))
        return tr("your home folder");
    return m_organize.displayPath(path);
}

std::optional<QUuid> OverviewView::largestReclaimableProjectID() const
{
    std::optional<QUuid> largest;
    qint64 largestBytes = 0;
    for (const vellumtide::Project& project : m_session.projects()) {
        const qint64 bytes = m_session.reclaimableBytes(project.id);
        // The first project is taken whatever its size, so a list of projects with 0 bytes still
        // gives a result. The strict comparison keeps the earlier one on a tie: sizes 3, 7, 7 give
        // the second project.
        if (!largest || bytes > largestBytes) {
            largest = project.id;
            largestBytes = bytes;
        }
    }
    return largest;
}

void OverviewView::select(const SidebarSelection& selection)
{
    m_session.setSelection(selection);
}

// The filter is turned on even when no project qualifies; the selection then stays as it was.
// Projects without git details yet are passed over.
void OverviewView::showUnsyncedProjects()
{
    m_session.setShowOnlyUnsynced(true);
    for (const vellumtide::Project& project : m_session.projects()) {
        const auto details = m_session.gitDetailsByProject().constFind(project.id);
        if (details == m_session.gitDetailsByProject().cend() || !details->status.hasUnsyncedWork()) continue;
        select(SidebarSelection::project(project.id));
        return;
    }
}

// Leaves the project scan alone: only caches, tools with the disk model, and simulators are asked
// again. The new figures reach the page through the models' change signals.
void OverviewView::measureAgain()
{
    m_session.scanGlobalCaches();
    m_overview.refresh();
    m_simulators.load();
}

void OverviewView::scheduleRender()
{
    // While a render is pending, further calls return here, so any number of changes costs one
    // render.
    if (std::exchange(m_renderPending, true)) return;
    // While a scan runs its figures change many times a second; the page follows them a few times a
    // second, which still reads as live and leaves the window's thread free in between.
    constexpr qint64 scanRenderInterval = 200;
    // Without an earlier render the full interval counts as passed, which makes the delay 0.
    // During a scan, 50 ms since the last render gives a delay of 150, and 300 ms gives 0. Outside
    // a scan the delay is 0, yet the timer still fires from the event loop, after the signals of
    // the current call.
    const qint64 sinceLast = m_lastRender.isValid() ? m_lastRender.elapsed() : scanRenderInterval;
    const int delay = m_session.isScanning() ? int(std::max<qint64>(0, scanRenderInterval - sinceLast)) : 0;
    // With the page as context, the callback is dropped if the page is destroyed first. The flag
    // is cleared before rendering, so a change signalled during the render schedules another one.
    QTimer::singleShot(delay, this, [this] {
        m_renderPending = false;
        render();
    });
}

void OverviewView::render()
{
    // Restarted before the work, so the interval runs from the start of one render to the start of
    // the next.
    m_lastRender.start();
    renderDisk(segments());
    m_space->setTiles(spaceTiles());
    m_workspace->setTiles(workspaceTiles());
}

void OverviewView::renderDisk(const QList<DiskSegment>& segments)
{
    const std::optional<DiskSpace>& disk = m_overview.disk();
    m_free->setText(disk ? string(disk->available) + tr(" free") : QString());
    m_capacity->setText(disk ? tr("of ") + string(disk->total) : QString());
    m_free->setVisible(disk.has_value());
    m_capacity->setVisible(disk.has_value());
    m_measureAgain->setEnabled(!m_overview.isLoading());
    // A disk reporting a total of 0 still shows its two labels, but there is nothing to scale the
    // bar by, so the placeholder takes its place.
    const bool drawn = disk && disk->total >= 1;
    m_bar->setSegments(segments, drawn ? disk->total : 0);
    m_legend->setSegments(segments);
    m_bar->setVisible(drawn);
    m_legend->setVisible(drawn);
    m_placeholder->setVisible(!drawn);
}

QList<OverviewTile::Content> OverviewView::spaceTiles()
{
    // Makes the click action for a page. The kind is captured by value because the action outlives
    // this call.
    const auto selecting = [this](Kind kind) { return [this, kind] { select(SidebarSelection(kind)); }; };
    qsizetype topLevel = 0;
    // Nested projects are left out of the count: five projects, two of them with a parent, give 3.
    for (const vellumtide::Project& project : m_session.projects())
        topLevel += project.parentProjectID ? 0 : 1;
    const std::optional<QUuid> largest = largestReclaimableProjectID();
    // Stays empty without projects, which leaves the tile inert. Otherwise it holds the project's
    // id and not its position, so a reordered list does not redirect the click.
    std::function<void()> selectLargest;
    if (largest) selectLargest = [this, id = *largest] { select(SidebarSelection::project(id)); };

    QList<OverviewTile::Content> tiles {
        OverviewTiles::projectArtifacts(
            { m_session.totalReclaimableBytes(), m_session.isScanning(), topLevel,
                m_session.rootURL() ? folderLabel(*m_session.rootURL()) : QString() },
            selectLargest),
        OverviewTiles::globalCaches({ m_session.totalCacheBytesBesideProjects(), m_session.isCacheScanning(),
                                        m_session.cachesBesideProjects().size() },
            selecting(Kind::globalCaches)),
    };
    if (SimulatorsModel::runsHere())
        tiles << OverviewTiles::simulators(
            { m_simulators.hasLoaded(), m_simulators.totalRuntimeBytes() + m_simulators.totalDeviceBytes(),
                m_simulators.runtimes().size(), m_simulators.devices().size(),
                m_simulators.runtimesOlderThanSDK().size() },
            selecting(Kind::simulators));
    // Indexed by the numeric value of the area, so the entries must follow the order of
    // DevToolArea. A new area needs an entry here, or the lookup reads past the end.
    const Kind toolPages[] = { Kind::docker, Kind::aiModels, Kind::android };
    for (const DevToolArea area : vellumtide::allDevToolAreas) {
        const Kind page = toolPages[qsizetype(area)];
        // An area can yield no tile, so the number of tiles may change between renders; the grid
        // then lays itself out again.
        if (auto tile = OverviewTiles::tool(area, m_overview.usage(area), m_overview.figureKnown(area),
                m_docker.sidebarSubtitle(), selecting(page)))
            tiles << *tile;
    }
    return tiles;
}

// Always gives the same three tiles in the same order, so this grid keeps its tiles and only their
// content changes.
QList<OverviewTile::Content> OverviewView::workspaceTiles()
{
    const OrganizeModel::Counts organized = m_organize.counts();
    return {
        OverviewTiles::scatteredProjects({ m_organize.hasLoaded(), organized.scattered,
                                             m_organize.displayPath(m_organize.destinationRoot()),
                                             organized.orphans, organized.needingAttention },
            [this] { select(SidebarSelection(Kind::organize)); }),
        OverviewTiles::unsyncedProjects(
            m_session.unsyncedRepositories(), m_session.isScanning(), [this] { showUnsyncedProjects(); }),
        OverviewTiles::archivedProjects(m_archives.stillArchivedCount(), m_archives.summary(),
            [this] { select(SidebarSelection(Kind::archived)); }),
    };
}

} // namespace mossgate
