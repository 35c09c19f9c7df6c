/*
 * Measures the tools' folders and the disk's capacity in the background and merges them with the
 * figures that pages report. A pass makes a Plan on the pool, walks each planned folder there, and
 * then stores all results together on the model's thread before it emits changed(). Passes don't
 * overlap: a refresh asked for meanwhile sets a flag that store() turns into one more pass. The
 * lookups put a page's figure before the measured one.
 */
#include "overview/OverviewModel.h"

#include "widgets/AsyncSteps.h"
#include "widgets/NextTurn.h"

#include "android/AndroidCatalog.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace mossgate {

using namespace vellumtide;

// What is known before any walk starts: the folders to measure, which of them the home volume holds,
// and that volume's capacity.
struct OverviewModel::Plan {
    QList<DevToolFootprint::Location> locations;
    QList<bool> onHomeVolume;
    std::optional<DiskSpace> disk;

    // Runs on a pool thread and so works from its arguments alone, not from the model.
    // onHomeVolume gets one flag per location in the same order, since store() pairs the two lists
    // by index.
    static Plan make(const QString& home, const EnvironmentMap& environment)
    {
        // The disk always describes the real home folder's volume, also when --home points elsewhere.
        const QString realHome = QDir::homePath();
        Plan plan { DevToolFootprint::locations(home, environment), {}, DiskSpace::current(realHome) };
        for (const DevToolFootprint::Location& location : plan.locations)
            plan.onHomeVolume << DiskSpace::sameVolume(location.resolved, realHome);
        return plan;
    }
};

OverviewModel::Options OverviewModel::Options::standard()
{
    return { AndroidCatalog::processEnvironment(), &DevToolFootprint::measured };
}

OverviewModel::OverviewModel(QString home, QObject* parent)
    : OverviewModel(std::move(home), Options::standard(), parent)
{
}

OverviewModel::OverviewModel(QString home, Options options, QObject* parent)
    : ToolFootprints(parent)
    , m_home(std::move(home))
    , m_options(std::move(options))
{
    m_utilityPool.setThreadPriority(QThread::LowPriority);
    // At most eight folders are walked; each walk may wait on a slow disk rather than a core.
    m_utilityPool.setMaxThreadCount(8);
}

OverviewModel::~OverviewModel()
{
    m_stop.request_stop();
}

QFuture<void> OverviewModel::refresh()
{
    if (m_isLoading) {
        // A flag rather than a counter: three calls during one pass still lead to a single further
        // pass.
        m_passPending = true;
        return AsyncSteps::done();
    }
    // Set before the signal, so that a slot that calls refresh() again only marks a pass as
    // pending instead of starting a second one.
    m_isLoading = true;
    Q_EMIT changed();
    return measure();
}

QFuture<void> OverviewModel::measureDisk()
{
    return applyOnNextTurn(
        QtConcurrent::run(&m_utilityPool, [] { return DiskSpace::current(QDir::homePath()); }), this,
        [this](const std::optional<DiskSpace>& disk) {
            m_disk = disk;
            Q_EMIT changed();
        });
}

void OverviewModel::setPageUsage(const DevToolUsage& usage)
{
    // A page that reports the same figure again causes no signal, which spares the listeners a
    // needless update.
    const auto known = m_pageUsages.constFind(usage.area);
    if (known != m_pageUsages.cend() && *known == usage) return;
    m_pageUsages.insert(usage.area, usage);
    Q_EMIT changed();
}

void OverviewModel::takeFigureFromPage(DevToolArea area)
{
    if (!m_pagedAreas.contains(area)) m_pagedAreas.append(area);
}

// For an area left to its page, any report counts as known, even one without components. The other
// areas become known together with the first stored pass.
bool OverviewModel::figureKnown(DevToolArea area) const
{
    return m_pagedAreas.contains(area) ? m_pageUsages.contains(area) : m_hasLoaded;
}

QList<DevToolUsage> OverviewModel::homeVolumeTools() const
{
    QList<DevToolUsage> tools;
    for (const DevToolArea area : vellumtide::allDevToolAreas) {
        // Areas without a page's say come from m_homeVolumeTools, which store() has already
        // limited to the home volume. The others go through usage() and are filtered by label
        // below.
        if (!m_pagedAreas.contains(area) && !m_pageUsages.contains(area)) {
            const auto measured = std::find_if(m_homeVolumeTools.cbegin(), m_homeVolumeTools.cend(),
                [area](const DevToolUsage& usage) { return usage.area == area; });
            if (measured != m_homeVolumeTools.cend()) tools << *measured;
            continue;
        }
        std::optional<DevToolUsage> page = usage(area);
        // Empty both for a page that hasn't reported yet and for one that found nothing; either
        // way the area stays out of the bar.
        if (!page) continue;
        // The page counts by the same names as the folders: the part of a store on another disk goes.
        const QStringList elsewhere = m_offHomeVolume.value(area);
        page->components.removeIf(
            [&elsewhere](const DevToolComponent& component) { return elsewhere.contains(component.label); });
        if (!page->components.isEmpty()) tools << *page;
    }
    return tools;
}

QStringList OverviewModel::onAnotherVolume(DevToolArea area) const
{
    QStringList counted;
    if (const std::optional<DevToolUsage> figure = usage(area))
        for (const DevToolComponent& component : figure->components)
            if (m_offHomeVolume.value(area).contains(component.label) && component.bytes > 0)
                counted << component.label;
    return counted;
}

std::optional<DevToolUsage> OverviewModel::usage(DevToolArea area) const
{
    // The order of the checks matters. A page's report comes first, and an empty one gives none
    // instead of falling back to the folders. An area that waits for its page gives none as well,
    // and only then does the measured figure count.
    if (const auto page = m_pageUsages.constFind(area); page != m_pageUsages.cend())
        return page->components.isEmpty() ? std::nullopt : std::optional(*page);
    if (m_pagedAreas.contains(area)) return std::nullopt;
    const auto found = std::find_if(
        m_tools.cbegin(), m_tools.cend(), [area](const DevToolUsage& usage) { return usage.area == area; });
    return found == m_tools.cend() ? std::nullopt : std::optional(*found);
}

QFuture<void> OverviewModel::measure()
{
    // The promise outlives this call: the callbacks carry it along until the results are stored,
    // and only then is it finished.
    auto stored = std::make_shared<QPromise<void>>();
    stored->start();
    // The pool gets copies of the home path and the environment. With the model as context the
    // continuation runs on the model's thread, so walk() may use its members.
    QtConcurrent::run(&m_utilityPool, &Plan::make, m_home, m_options.environment)
        .then(this, [this, stored](const Plan& plan) { walk(plan, stored); });
    return stored->future();
}

// Each folder on a pool thread of its own; nothing waits on the pool, the results meet on the main thread.
void OverviewModel::walk(const Plan& plan, std::shared_ptr<QPromise<void>> stored)
{
    QList<QFuture<DevToolComponent>> walks;
    for (const DevToolFootprint::Location& location : plan.locations)
        walks << QtConcurrent::run(&m_utilityPool, m_options.measure, location, m_stop.get_token());
    // The futures come in the order of the walks, not in the order they finish, so components[i]
    // belongs to plan.locations[i]. All have ended by then, so result() doesn't block.
    const QFuture<void> applied = applyOnNextTurn(QtFuture::whenAll(walks.begin(), walks.end()), this,
        [this, plan](const QList<QFuture<DevToolComponent>>& done) {
            QList<DevToolComponent> components;
            for (const QFuture<DevToolComponent>& walk : done)
                components << walk.result();
            store(plan, components);
        });
    AsyncSteps::whenEnded(applied, this, [stored] { stored->finish(); });
}

void OverviewModel::store(const Plan& plan, const QList<DevToolComponent>& components)
{
    QList<DevToolFootprint::Location> homeLocations;
    QList<DevToolComponent> homeComponents;
    // Built anew in each pass, or a folder that has since come to the home volume would still be
    // left out of the bar.
    m_offHomeVolume.clear();
    for (qsizetype i = 0; i < plan.locations.size(); ++i) {
        if (!plan.onHomeVolume[i]) {
            m_offHomeVolume[plan.locations[i].area] << plan.locations[i].label;
            continue;
        }
        homeLocations << plan.locations[i];
        homeComponents << components[i];
    }
    // This takes every location, the next line only those on the home volume. For a tool with one
    // folder on each side, the first call is given both components and the second only one.
    m_tools = DevToolFootprint::usages(plan.locations, components);
    m_homeVolumeTools = DevToolFootprint::usages(homeLocations, homeComponents);
    m_disk = plan.disk;
    m_hasLoaded = true;
    // Stays true when another pass is due, so listeners see no idle moment between the two.
    m_isLoading = m_passPending;
    Q_EMIT changed();
    // The flag is cleared before the next pass starts, so only a request made during that pass can
    // cause yet another.
    if (!std::exchange(m_passPending, false)) return;
    measure();
}

} // namespace mossgate
