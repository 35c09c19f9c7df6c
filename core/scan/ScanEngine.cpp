#include "scan/ScanEngine.h"

#include "base/CancellationError.h"
#include "scan/DirectoryWalker.h"
#include "scan/ProjectExaminer.h"
#include "scan/RepoGroup.h"
#include "scan/ScanOptions.h"
#include "scan/SizeCalculator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <sched.h>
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

QList<ProjectFindings> inspectAll(const QList<RepoGroup>& groups,
    const QHash<QUuid, QSet<QString>>& candidatesByProject, const ScanContext& context, int width)
{
    std::mutex collecting;
    QList<ProjectFindings> inspections; // in the order the groups finish
    forEachConcurrently(groups.size(), width, context.stop, [&](qsizetype index) {
        QList<ProjectFindings> found = ProjectExaminer::inspect(groups[index], candidatesByProject, context);
        std::lock_guard lock(collecting);
        inspections.append(std::move(found));
    });
    return inspections;
}

void runScan(const QString& root, const ScanOptions& options, const ScanContext& context, int width)
{
    DirectoryWalker walker(root, options, context.sink, context.opener);
    if (const std::optional<DirectoryWalker::WalkResult> walk = walker.run(context.stop)) {
        const QList<RepoGroup> groups = RepoGroup::byRepository(walk->projects);
        const QList<ProjectFindings> inspections
            = inspectAll(groups, walk->candidatesByProject, context, width);
        forEachConcurrently(inspections.size(), width, context.stop,
            [&](qsizetype index) { ProjectExaminer::report(inspections[index], inspections, context); });
    }
    context.sink(ScanEvents::ScanCompleted {});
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

} // namespace

int concurrencyWidth(int activeProcessors)
{
    return std::max(activeProcessors, 2);
}

std::shared_ptr<ScanRun> scan(const QString& root, const ScanOptions& options, ScanEventSink sink)
{
    return scanWith(root, options, std::move(sink), {});
}

std::shared_ptr<ScanRun> scanWith(
    const QString& root, const ScanOptions& options, ScanEventSink sink, Parameters parameters)
{
    std::stop_source stop;
    auto serial = std::make_shared<SerialSink>(std::move(sink), stop.get_token());
    ScanContext context { [serial](const ScanEvent& event) { serial->deliver(event); }, stop.get_token(),
        parameters.gitTimeout, std::move(parameters.opener) };
    const int width = parameters.width > 0 ? parameters.width : concurrencyWidth(activeProcessorCount());
    try {
        std::thread([root, options, context, width] {
            runBelowStarter();
            runScan(root, options, context, width);
        }).detach();
    } catch (const std::system_error&) {
        context.sink(ScanEvents::ScanCompleted {}); // a scan that cannot start still ends
    }
    return std::make_shared<RunningScan>(std::move(serial), std::move(stop));
}

void measureSizes(const QList<CleanableItem>& items, const ScanContext& context)
{
    forEachConcurrently(items.size(), sizeWindow, context.stop, [&](qsizetype index) {
        const CleanableItem& item = items[index];
        try {
            const qint64 bytes = SizeCalculator::size(item.url, context.stop);
            context.sink(ScanEvents::SizeUpdated { item.id, bytes });
        } catch (const CancellationError&) {
        }
    });
}

} // namespace vellumtide::ScanEngine
