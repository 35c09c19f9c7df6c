// How long the main thread stops answering while the application scans and while the user acts: the real
// models and main window, offscreen, with a 1 ms precise timer on the main thread whose late ticks are the
// stalls. It scans TREE, then selects the project with the most reclaimable bytes, then opens "Review All…"
// with at least --ticked items ticked, and prints for each phase its wall time, the longest gap, the 99th
// and 99.9th percentile gaps and how many gaps were over 16 ms, then the slowest events the main thread
// delivered in the phase (receiver's class and event type).
//
//     app_stall_probe TREE [--ticked 1000] [--settle-ms 1500] [--linked N]
//
// With --linked N it first builds a pnpm user's case in TREE (an empty folder on the same file system as the
// temporary folder): a project "linked-app" whose node_modules holds N files, each a hard link into a pnpm
// store of the temporary home, which the global caches list; it then also times ticking that node_modules,
// ticking the store and opening the overview, each of whose figures counts the N links.
//
// Pin it to fewer processors with `taskset -c 0,1 app_stall_probe TREE`. HOME and the configuration
// folder point at a temporary folder, so nothing of the user's is read or written.

#include "cleanup/ScanSession.h"
#include "shell/AppModels.h"
#include "shell/MainWindow.h"

#include "base/UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace mossgate;

namespace {

constexpr double kStallMs = 16.0;

// Ticks every millisecond and keeps the time between consecutive ticks.
class GapProbe {
public:
    GapProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }

    void startPhase()
    {
        m_gaps.clear();
        m_last = m_clock.nsecsElapsed();
        m_phaseStart = m_last;
    }

    double phaseMs() const { return static_cast<double>(m_clock.nsecsElapsed() - m_phaseStart) / 1e6; }

    void report(const char* phase, double wallMs) const
    {
        std::vector<double> gaps = m_gaps;
        std::sort(gaps.begin(), gaps.end());
        const auto percentile = [&gaps](double p) {
            if (gaps.empty()) return 0.0;
            return gaps[std::min(gaps.size() - 1, static_cast<size_t>(p * static_cast<double>(gaps.size())))];
        };
        const auto stalls
            = std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > kStallMs; });
        std::printf("%-14s wall %8.0f ms  max %6.1f ms  p99 %5.1f ms  p99.9 %5.1f ms  over 16 ms: %ld\n",
            phase, wallMs, gaps.empty() ? 0.0 : gaps.back(), percentile(0.99), percentile(0.999),
            static_cast<long>(stalls));
        std::fflush(stdout);
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_gaps.push_back(static_cast<double>(now - m_last) / 1e6);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_phaseStart = 0;
    std::vector<double> m_gaps;
};

// Times every event the main thread delivers from its loop, so that a gap can be traced to the receiver
// and the event that held the thread: the slowest deliveries of each phase are printed after its figures.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const QByteArray what = QByteArray(receiver->metaObject()->className()) + " "
            + QByteArray::number(static_cast<int>(event->type()));
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        record(static_cast<double>(timer.nsecsElapsed()) / 1e6,
            what + " at " + QByteArray::number(m_phase.elapsed()) + " ms");
        return handled;
    }

    void startPhase()
    {
        m_slowest.clear();
        m_phase.start();
    }

    void reportSlowest() const
    {
        for (const auto& [ms, what] : m_slowest)
            std::printf("    %6.1f ms  %s\n", ms, what.constData());
    }

private:
    void record(double ms, const QByteArray& what)
    {
        constexpr size_t kept = 5;
        if (ms < 4.0) return;
        m_slowest.emplace_back(ms, what);
        std::sort(m_slowest.begin(), m_slowest.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
        if (m_slowest.size() > kept) m_slowest.pop_back();
    }

    int m_depth = 0;
    std::vector<std::pair<double, QByteArray>> m_slowest;
    QElapsedTimer m_phase;
};

TimedApplication* timedApplication()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

// Runs the event loop until `done` holds.
void runUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    poll.start(5);
    loop.exec();
}

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Does `action` from the event loop, as a click would, and watches the main thread for `settleMs` after.
void measureAction(GapProbe& probe, const char* name, int settleMs, const std::function<void()>& action)
{
    runFor(200);
    probe.startPhase();
    timedApplication()->startPhase();
    QTimer::singleShot(0, action);
    runFor(settleMs);
    probe.report(name, probe.phaseMs());
    timedApplication()->reportSlowest();
}

std::optional<vellumtide::Project> largestProject(const ScanSession& session)
{
    std::optional<vellumtide::Project> largest;
    for (const vellumtide::Project& project : session.projects())
        if (!largest || session.reclaimableBytes(project.id) > session.reclaimableBytes(largest->id))
            largest = project;
    return largest;
}

// Ticks unticked items until `count` items are ticked, as a user reviewing a large scan might.
void tickAtLeast(ScanSession& session, int count)
{
    for (const QList<vellumtide::CleanableItem>& items : session.itemsByProject())
        for (const vellumtide::CleanableItem& item : items) {
            if (session.selectedItemIDs().size() >= count) return;
            if (!session.selectedItemIDs().contains(item.id)) session.toggleItem(item);
        }
}

// A project whose node_modules holds `count` files hard-linked from the pnpm store of `home`.
bool buildLinkedProject(const QString& tree, const QString& home, int count)
{
    const QString store = home + QStringLiteral("/.local/share/pnpm/store/v3/files");
    const QString project = tree + QStringLiteral("/linked-app");
    const QString modules = project + QStringLiteral("/node_modules/.pnpm");
    QFile manifest(project + QStringLiteral("/package.json"));
    if (!QDir().mkpath(modules) || !manifest.open(QIODevice::WriteOnly) || manifest.write("{}\n") != 3)
        return false;
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/%2").arg(store).arg(i / 1000, 4, 10, QLatin1Char('0'));
        const QString linked = QStringLiteral("%1/%2").arg(modules).arg(i / 1000, 4, 10, QLatin1Char('0'));
        if (i % 1000 == 0 && (!QDir().mkpath(folder) || !QDir().mkpath(linked))) return false;
        const QByteArray file = QFile::encodeName(QStringLiteral("%1/%2").arg(folder).arg(i));
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "x", 1) != 1 || ::close(fd) != 0) return false;
        if (::link(
                file.constData(), QFile::encodeName(QStringLiteral("%1/%2").arg(linked).arg(i)).constData())
            != 0)
            return false;
    }
    return true;
}

int intOption(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: app_stall_probe TREE [--ticked N] [--settle-ms N]\n");
        return 2;
    }
    const QString tree = QString::fromLocal8Bit(argv[1]);
    const int ticked = intOption(argc, argv, "--ticked", 1000);
    const int settleMs = intOption(argc, argv, "--settle-ms", 1500);
    const int linked = intOption(argc, argv, "--linked", 0);

    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (linked > 0) {
        QElapsedTimer building;
        building.start();
        if (!buildLinkedProject(tree, home.path(), linked)) {
            std::fprintf(stderr, "could not build the linked project in %s\n", argv[1]);
            return 1;
        }
        std::printf(
            "built %d linked files in %.1f s\n", linked, static_cast<double>(building.elapsed()) / 1e3);
    }
    TimedApplication application(argc, argv);
    vellumtide::UserDefaults::standard()->setValue(QStringLiteral("welcomeCompleted"), true);

    AppModels models({ .arguments = { QStringLiteral("app_stall_probe") } });
    MainWindow window(models, [](QWidget*) { return std::nullopt; });
    window.show();
    runFor(500);
    ScanSession& session = models.session();

    GapProbe probe;
    probe.startPhase();
    application.startPhase();
    session.startScan(tree);
    runUntil([&session] { return !session.isScanning(); });
    const double scanMs = probe.phaseMs();
    runFor(300); // the views' last refresh after the scan counts with the scan
    probe.report("scan", scanMs);
    application.reportSlowest();
    std::printf("  %lld projects, %lld items ticked\n", static_cast<long long>(session.projects().size()),
        static_cast<long long>(session.selectedItemIDs().size()));

    tickAtLeast(session, ticked);
    runFor(500);
    std::printf(
        "  %lld items ticked for the actions\n", static_cast<long long>(session.selectedItemIDs().size()));

    if (linked > 0) {
        runUntil([&session] { return session.hasListedCaches() && !session.isCacheScanning(); });
        const auto isModules = [](const vellumtide::CleanableItem& item) {
            return item.url.endsWith(QStringLiteral("/linked-app/node_modules"));
        };
        for (const QList<vellumtide::CleanableItem>& items : session.itemsByProject())
            for (const vellumtide::CleanableItem& item : items)
                if (isModules(item))
                    for (int turn = 0; turn < 2; ++turn)
                        measureAction(probe,
                            session.selectedItemIDs().contains(item.id) ? "untick linked" : "tick linked",
                            settleMs, [&session, item] { session.toggleItem(item); });
        for (const GlobalCacheItem& cache : session.globalCaches())
            if (cache.id() == QStringLiteral("Library/pnpm/store"))
                measureAction(
                    probe, "tick store", settleMs, [&session, cache] { session.toggleCache(cache); });
        measureAction(probe, "overview", settleMs,
            [&session] { session.setSelection(SidebarSelection(SidebarSelection::Kind::overview)); });
        std::printf("  counted: %lld bytes reclaimable, %lld bytes of caches, %lld bytes selected\n",
            static_cast<long long>(session.totalReclaimableBytes()),
            static_cast<long long>(session.totalCacheBytes()),
            static_cast<long long>(session.selectedBytes(TrashScope::everything())));
    }
    const std::optional<vellumtide::Project> largest = largestProject(session);
    if (largest)
        measureAction(probe, "select largest", settleMs,
            [&session, id = largest->id] { session.setSelection(SidebarSelection::project(id)); });
    measureAction(probe, "review all", settleMs, [&window] {
        if (auto* review = window.findChild<QAbstractButton*>(QStringLiteral("reviewAllButton")))
            review->click();
    });
    return 0;
}
