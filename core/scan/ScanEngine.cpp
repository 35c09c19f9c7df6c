#include "scan/ScanEngine.h"

#include "base/CancellationError.h"
#include "scan/DirectoryWalker.h"
#include "scan/HomeLinks.h"
#include "scan/ProjectExaminer.h"
#include "scan/RepoGroup.h"
#include "scan/ScanOptions.h"
#include "scan/SizeCalculator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <set>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vellumtide::ScanEngine {

namespace {

// Hands events to the consumer one at a time, so that events sent from several threads reach it in
// one total order, and closes the stream after ScanCompleted. Once the scan is stopped only the final
// ScanCompleted still gets through.
class SerialSink {
public:
    SerialSink(ScanEventSink target, std::stop_token stop)
        : m_target(std::move(target))
        , m_stop(std::move(stop))
    {
    }

    void deliver(const ScanEvent& event)
    {
        const bool isLast = std::holds_alternative<ScanEvents::ScanCompleted>(event);
        {
            // Recursive, so that a consumer may cancel from inside its own callback.
            std::lock_guard lock(m_delivering);
            if (m_closed || (m_stop.stop_requested() && !isLast)) return;
            m_closed = isLast;
            if (m_target) m_target(event);
        }
        if (isLast) {
            m_completed = true;
            m_completed.notify_all();
        }
    }

    // Returns once no event is being delivered (at once on the delivering thread itself).
    void waitUntilIdle() { std::lock_guard lock(m_delivering); }

    void waitForCompletion() const { m_completed.wait(false); }

private:
    std::recursive_mutex m_delivering;
    ScanEventSink m_target;
    std::stop_token m_stop;
    bool m_closed = false;
    std::atomic<bool> m_completed = false;
};

class RunningScan final : public ScanRun {
public:
    RunningScan(std::shared_ptr<SerialSink> sink, std::stop_source stop)
        : m_sink(std::move(sink))
        , m_stop(std::move(stop))
    {
    }
    ~RunningScan() override { m_stop.request_stop(); }

    void cancel() override
    {
        m_stop.request_stop();
        m_sink->waitUntilIdle();
    }
    void wait() override { m_sink->waitForCompletion(); }

private:
    std::shared_ptr<SerialSink> m_sink;
    std::stop_source m_stop;
};

// Calls work(0) … work(count - 1), at most `width` at a time, the calling thread being one of the
// workers; each time one ends the next begins, unless `stop` was requested. Returns when all have
// ended. Runs on threads of its own so that it never waits on work queued behind itself.
template <typename Work>
void forEachConcurrently(qsizetype count, int width, const std::stop_token& stop, const Work& work)
{
    std::atomic<qsizetype> next = 0;
    const auto drain = [&] {
        for (qsizetype index = 0; !stop.stop_requested() && (index = next++) < count;)
            work(index);
    };
    std::vector<std::jthread> helpers;
    try {
        for (qsizetype started = 1; started < std::min<qsizetype>(width, count); ++started)
            helpers.emplace_back(drain);
    } catch (const std::system_error&) {
        // Out of threads: the work still gets done, by fewer of them.
    }
    drain();
}

// Inspects every repository group and reports each project as soon as its group's facts are in, at most
// `width` inspections and reports at a time, reports first so that items reach the user early. A project
// that may be offered whole waits for the groups of the repositories inside its folder, so that its test
// sees all of them.
//
// Git runs only `gitWidth` at a time, while the others measure: started side by side, git's launches wait on
// each other in the kernel, so that eight at once cost three times the processor time of one after another
// and end no sooner. A run that has gone on for a while (a large repository, a slow disk) no longer counts,
// so that it holds up no other repository.
class Pipeline {
public:
    Pipeline(const QList<RepoGroup>& groups, const QHash<QUuid, QSet<QString>>& candidatesByProject,
        const ScanContext& context)
        : m_groups(groups)
        , m_candidatesByProject(candidatesByProject)
        , m_context(context)
        , m_inspected(groups.size(), false)
    {
        for (qsizetype index = 0; index < groups.size(); ++index)
            (groups[index].repoURL ? m_repositories : m_others).push_back(index);
    }

    // A git run counts against `gitWidth` for its first `gitCountsFor` seconds.
    void run(int width, int gitWidth, double gitCountsFor)
    {
        m_gitWidth = gitWidth;
        m_gitCountsFor
            = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(gitCountsFor));
        forEachConcurrently(std::min<qsizetype>(width, m_groups.size()), width, m_context.stop,
            [this](qsizetype) { work(); });
    }

private:
    using Clock = std::chrono::steady_clock;

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // A git run stops counting as time passes, with nobody to tell: ask again now and then.
            while (!m_changed.wait_for(
                lock, m_context.stop, m_gitCountsFor / 2, [this] { return hasWork() || isFinished(); }))
                if (m_context.stop.stop_requested()) return;
            if (m_context.stop.stop_requested() || isFinished()) return;
            if (std::optional<ProjectFindings> ready = takeReadyReport()) {
                const QList<ProjectFindings> among
                    = looksInside(*ready) ? m_inspections : QList<ProjectFindings> {};
                lock.unlock();
                ProjectExaminer::report(*ready, among, m_context);
                lock.lock();
                --m_reporting;
            } else {
                const bool runsGit = mayStartGit();
                const qsizetype index
                    = runsGit ? m_repositories[m_nextRepository++] : m_others[m_nextOther++];
                const auto started = runsGit ? m_gitStarts.insert(Clock::now()) : m_gitStarts.end();
                ++m_inspecting;
                lock.unlock();
                const QList<ProjectFindings> found
                    = ProjectExaminer::inspect(m_groups[index], m_candidatesByProject, m_context);
                lock.lock();
                if (runsGit) m_gitStarts.erase(started);
                --m_inspecting;
                m_inspected[index] = true;
                m_inspections.append(found);
                m_waiting.append(found);
            }
            m_changed.notify_all();
        }
    }

    // Whether a repository's group may be inspected now: fewer git runs that started a moment ago than
    // gitWidth.
    bool mayStartGit() const
    {
        if (m_nextRepository == m_repositories.size()) return false;
        const Clock::time_point recent = Clock::now() - m_gitCountsFor;
        return std::distance(m_gitStarts.lower_bound(recent), m_gitStarts.end()) < m_gitWidth;
    }

    bool hasWork() const
    {
        return mayStartGit() || m_nextOther < m_others.size()
            || std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                [this](const ProjectFindings& findings) { return isReady(findings); });
    }
    bool isFinished() const
    {
        return m_nextRepository == m_repositories.size() && m_nextOther == m_others.size()
            && m_inspecting == 0 && m_waiting.isEmpty() && m_reporting == 0;
    }

    // Only a fully synced repository root can be offered whole, and only its test looks at the repositories
    // inside its folder.
    static bool looksInside(const ProjectFindings& findings)
    {
        return findings.project.isRepositoryRoot() && findings.details.status.is<GitStatus::FullySynced>();
    }

    bool isReady(const ProjectFindings& findings) const
    {
        if (!looksInside(findings)) return true;
        const QString inside = findings.project.url + QLatin1Char('/');
        for (qsizetype index = 0; index < m_groups.size(); ++index)
            if (!m_inspected[index] && m_groups[index].repoURL && m_groups[index].repoURL->startsWith(inside))
                return false;
        return true;
    }

    std::optional<ProjectFindings> takeReadyReport()
    {
        for (qsizetype index = 0; index < m_waiting.size(); ++index) {
            if (!isReady(m_waiting[index])) continue;
            ++m_reporting;
            return m_waiting.takeAt(index);
        }
        return std::nullopt;
    }

    const QList<RepoGroup>& m_groups;
    const QHash<QUuid, QSet<QString>>& m_candidatesByProject;
    const ScanContext& m_context;

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::vector<bool> m_inspected;
    // The groups of repositories and the others, by index into m_groups, each in the walk's order; and how
    // far each was taken.
    std::vector<qsizetype> m_repositories;
    std::vector<qsizetype> m_others;
    size_t m_nextRepository = 0;
    size_t m_nextOther = 0;
    int m_gitWidth = 1;
    Clock::duration m_gitCountsFor {};
    // When each git run under way started.
    std::multiset<Clock::time_point> m_gitStarts;
    int m_inspecting = 0;
    int m_reporting = 0;
    // Every inspection so far, and those whose report has not started.
    QList<ProjectFindings> m_inspections;
    QList<ProjectFindings> m_waiting;
};

// Every item sent names the links from outside it that lead into it, and one of them is never pre-selected:
// its removal would leave them dangling (a dotfiles repository that ~/.bashrc leads into).
ScanEventSink namingLinks(ScanEventSink sink, QList<HomeLinks::Link> links)
{
    return [sink = std::move(sink), links = std::move(links)](const ScanEvent& event) {
        const auto* classified = std::get_if<ScanEvents::ItemsClassified>(&event);
        if (!classified) return sink(event);
        ScanEvents::ItemsClassified named = *classified;
        for (CleanableItem& item : named.items) {
            item.linkedFrom = HomeLinks::into(links, item.url);
            if (item.linkedFrom.isEmpty()) continue;
            if (item.confidence == CleanConfidence::safe) item.confidence = CleanConfidence::caution;
            // The row says why it is held back, unless it already says a weightier reason.
            if (item.note.isEmpty())
                item.note = QStringLiteral("links outside it lead into it: %1")
                                .arg(item.linkedFrom.join(QStringLiteral(", ")));
        }
        sink(named);
    };
}

void runScan(
    const QString& root, const ScanOptions& options, ScanContext context, int width, double gitCountsFor)
{
    context.sizeHelpers = std::make_shared<SizeHelpers>(width);
    if (!options.homeLinks.isEmpty()) context.sink = namingLinks(std::move(context.sink), options.homeLinks);
    DirectoryWalker walker(root, options, context.sink, context.opener);
    ScanEvents::ScanCompleted completed;
    if (const std::optional<DirectoryWalker::WalkResult> walk = walker.run(context.stop)) {
        const QList<RepoGroup> groups = RepoGroup::byRepository(walk->projects);
        // One inspection or report more than there are processors: a worker that waits on git or on the
        // helpers measuring its item would otherwise leave its processor idle.
        Pipeline(groups, walk->candidatesByProject, context).run(width + 1, gitWidth(width), gitCountsFor);
        completed.silentDrives = walk->silentMounts;
    }
    context.sink(completed);
}

// The processors this process may run on: fewer than are online when it is pinned (taskset, a container's
// CPU set), and a scan as wide as the machine would then crowd out the window on the few it has.
int activeProcessorCount()
{
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

// How much lower than its starter a scan thread runs. Threads it starts, and the git processes they run,
// inherit it; the window's thread then wins the processor whenever both want it, while an idle machine still
// gives the scan all it has.
constexpr int kScanNiceness = 5;

void runBelowStarter()
{
#ifdef __linux__
    // On Linux the niceness belongs to the thread (its id names it here), not to the whole process.
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0) ::setpriority(PRIO_PROCESS, thread, std::min(current + kScanNiceness, 19));
#endif
}

// A project offered whole holds most of its items: one walk of the project measures them too, instead
// of each being walked twice. Every other item is a group of its own. Indexes into `items`, the
// enclosing item first.
QList<QList<qsizetype>> measuredTogether(const QList<CleanableItem>& items)
{
    qsizetype whole = -1;
    for (qsizetype index = 0; index < items.size() && whole < 0; ++index)
        if (items[index].kind == ArtifactKind::wholeProject) whole = index;
    QList<QList<qsizetype>> groups;
    const QString inside = whole >= 0 ? items[whole].url + QLatin1Char('/') : QString();
    if (whole >= 0) groups.append(QList<qsizetype> { whole });
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (index == whole) continue;
        if (whole >= 0 && items[index].url.startsWith(inside))
            groups.first().append(index);
        else
            groups.append(QList<qsizetype> { index });
    }
    return groups;
}

QList<Measurement> measureGroup(const QList<CleanableItem>& items, const QList<FolderWatcher*>& watchers,
    const QList<qsizetype>& group, SizeHelpers& helpers, const ScanContext& context)
{
    const auto watcherOf
        = [&watchers](qsizetype index) { return index < watchers.size() ? watchers[index] : nullptr; };
    const qsizetype first = group.first();
    if (group.size() == 1)
        return { SizeCalculator::measurement(
            items[first].url, helpers, context.stop, watcherOf(first), context.opener) };
    QStringList inside;
    QList<FolderWatcher*> insideWatchers;
    for (qsizetype member = 1; member < group.size(); ++member) {
        inside.append(items[group[member]].url);
        insideWatchers.append(watcherOf(group[member]));
    }
    return SizeCalculator::measurements(
        items[first].url, inside, helpers, context.stop, insideWatchers, context.opener);
}

} // namespace

int concurrencyWidth(int activeProcessors)
{
    return std::max(activeProcessors, 2);
}

int gitWidth(int width)
{
    return std::max(width / 2, 1);
}

std::shared_ptr<ScanRun> scan(const QString& root, const ScanOptions& options, ScanEventSink sink)
{
    return scanWith(root, options, std::move(sink), {});
}

namespace {
std::shared_ptr<ScanRun> startScan(
    const QString& root, OptionsSource options, ScanEventSink sink, Parameters parameters)
{
    std::stop_source stop;
    auto serial = std::make_shared<SerialSink>(std::move(sink), stop.get_token());
    ScanContext context { [serial](const ScanEvent& event) { serial->deliver(event); }, stop.get_token(),
        parameters.gitTimeout, std::move(parameters.opener), {} };
    const int width = parameters.width > 0 ? parameters.width : concurrencyWidth(activeProcessorCount());
    try {
        std::thread([root, options = std::move(options), context, width,
                        countsFor = parameters.gitRunCountsFor] {
            runBelowStarter();
            runScan(root, options(), context, width, countsFor);
        }).detach();
    } catch (const std::system_error&) {
        context.sink(ScanEvents::ScanCompleted {}); // a scan that cannot start still ends
    }
    return std::make_shared<RunningScan>(std::move(serial), std::move(stop));
}
} // namespace

std::shared_ptr<ScanRun> scanWith(
    const QString& root, const ScanOptions& options, ScanEventSink sink, Parameters parameters)
{
    return startScan(
        root, [options] { return options; }, std::move(sink), std::move(parameters));
}

std::shared_ptr<ScanRun> scanWithOptionsFrom(const QString& root, OptionsSource options, ScanEventSink sink)
{
    return startScan(root, std::move(options), std::move(sink), {});
}

std::optional<QList<Measurement>> measureSizes(
    const QList<CleanableItem>& items, const QList<FolderWatcher*>& watchers, const ScanContext& context)
{
    const QList<QList<qsizetype>> groups = measuredTogether(items);
    // Without helpers of the scan's, each walk is the only one of its item.
    SizeHelpers none(0);
    SizeHelpers& helpers = context.sizeHelpers ? *context.sizeHelpers : none;
    std::vector<Measurement> measurements(static_cast<size_t>(items.size()));
    forEachConcurrently(groups.size(), sizeWindow, context.stop, [&](qsizetype index) {
        const QList<qsizetype>& group = groups[index];
        try {
            const QList<Measurement> measured = measureGroup(items, watchers, group, helpers, context);
            for (qsizetype member = 0; member < group.size(); ++member)
                measurements[static_cast<size_t>(group[member])] = measured[member];
        } catch (const CancellationError&) {
        }
    });
    if (context.stop.stop_requested()) return std::nullopt;
    return QList<Measurement>(measurements.cbegin(), measurements.cend());
}

} // namespace vellumtide::ScanEngine
