// How much the main thread pays per scan event: 100,000 size updates are sent from a worker thread,
// as the scan engine sends them, while the main thread runs its event loop until the session has
// applied them all. Reports the cost per event and how many change signals reached the views.

#include "cleanup/ScanSession.h"
#include "services/ToastCenter.h"

#include "scan/ScanOptions.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <thread>

using namespace mossgate;
using namespace vellumtide;

namespace {

constexpr int kItems = 100000;

struct Run final : ScanEngine::ScanRun {
    void cancel() override { }
    void wait() override { }
};

// One project with `kItems` items, already classified; only their sizes remain to be sent.
struct Scan {
    Project project { QUuid::createUuid(), "p", "/bench/p", { "package.json" }, std::nullopt, std::nullopt };
    QList<CleanableItem> items;

    Scan()
    {
        items.reserve(kItems);
        for (int i = 0; i < kItems; ++i)
            items.append({ QUuid::createUuid(), project.id, project.url + "/item" + QString::number(i),
                "item" + QString::number(i), ArtifactKind::dependencies, CleanConfidence::safe });
    }
};

void applySizeUpdates(benchmark::State& state)
{
    const Scan scan;
    ToastCenter toasts;
    int signals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScanEventSink sink;
        ScanSession session(toasts,
            ScanSession::Dependencies {
                .startScan =
                    [&sink](const QString&, const ScanEngine::OptionsSource&, ScanEventSink events) {
                        sink = std::move(events);
                        return std::make_shared<Run>();
                    },
                .startArchive = {},
                .shareMounter = {},
                .delay = {},
                .startServerArchive = {},
            });
        QObject::connect(&session, &ScanSession::sizeByItemChanged, &session, [&signals] { ++signals; });
        session.startScan(QStringLiteral("/bench"));
        sink(ScanEvents::ProjectDiscovered { scan.project });
        sink(ScanEvents::ItemsClassified { scan.project.id, scan.items });
        while (session.itemsByProject().isEmpty())
            QCoreApplication::processEvents();
        state.ResumeTiming();

        std::thread engine([&] {
            for (const CleanableItem& item : scan.items)
                sink(ScanEvents::SizeUpdated { item.id, 4096 });
            sink(ScanEvents::ScanCompleted {});
        });
        while (session.isScanning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        engine.join();
        if (session.sizeByItem().size() != kItems) state.SkipWithError("not every size was applied");
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.counters["ns_per_event"] = benchmark::Counter(static_cast<double>(state.iterations() * kItems),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["signals_per_scan"]
        = static_cast<double>(signals) / static_cast<double>(state.iterations());
}
BENCHMARK(applySizeUpdates)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
