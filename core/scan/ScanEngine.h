#pragma once

#include "scan/CleanableItem.h"
#include "scan/DirectoryReader.h"
#include "scan/Measurement.h"
#include "scan/ScanContext.h"
#include "scan/ScanEvent.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellumtide {

class FolderWatcher;
struct ScanOptions;

// Turns "scan this folder" into a stream of events: the walk (progress, projects as they are found),
// then, per repository, the git state of its projects, and per project, as soon as its repository's
// state is in, its items and their sizes, and always a final ScanCompleted.
//
// Order of events, which consumers rely on:
// 1. Progress and ProjectDiscovered, in walk order;
// 2. per project, GitStatusUpdated, then ItemsClassified, then the SizeUpdated of its items (at most one
//    per item; an item is announced once it was measured and looked through, in the same walk, so its
//    size follows at once); repositories and projects interleave;
// 3. ScanCompleted, exactly once, also after cancel(), naming the drives below the folder that did not
//    answer and were left out; nothing follows it.
// Order between repositories, and between projects, carries no meaning.
namespace ScanEngine {

// One running scan. The scan runs on threads of its own. cancel() makes it stop promptly (running git
// children are killed, measurements stop) and send its final ScanCompleted; dropping the last
// reference cancels it too, without waiting, since nobody is left to listen.
class ScanRun {
public:
    virtual ~ScanRun() = default;
    // After this returns, the sink receives nothing but the final ScanCompleted (if it has not had it
    // yet). May be called from the sink itself.
    virtual void cancel() = 0;
    // Blocks until the scan has sent ScanCompleted; for tests and tools, never the main thread.
    virtual void wait() = 0;
};

// What a caller may set beyond the root and the options; the defaults are the application's.
struct Parameters {
    // The size helpers, and how many threads walk before none is handed a part; repository groups are
    // inspected, and projects reported, by one more than that at the same time. 0 means concurrencyWidth()
    // of the processors this process may run on (its CPU affinity).
    int width = 0;
    // The time limit of each git run, in seconds.
    double gitTimeout = GitClient::defaultTimeout;
    // How long a git run counts against gitWidth(), in seconds: one that goes on longer holds up no other.
    double gitRunCountsFor = 0.1;
    // Opens folders for the walk and the classifier (the default when null).
    DirectoryOpener opener;
};

// Starts a scan of `root` and returns at once. `sink` receives every event in the order above, one call
// at a time, from the scan's own threads (never from the caller's, never from a shared thread pool).
// Never fails: a root that cannot be listed gives one Progress and the ScanCompleted.
[[nodiscard]] std::shared_ptr<ScanRun> scan(
    const QString& root, const ScanOptions& options, ScanEventSink sink);

// The same with parameters other than the defaults.
[[nodiscard]] std::shared_ptr<ScanRun> scanWith(
    const QString& root, const ScanOptions& options, ScanEventSink sink, Parameters parameters);

// What gives a scan its options. Called once, on the scan's own thread before the walk: working out what
// a walk leaves out reads the disk (the home's folders, the shell's start-up files), which the caller's
// thread never waits for.
using OptionsSource = std::function<ScanOptions()>;

// `scan` with options worked out by `options` on the scan's own thread.
[[nodiscard]] std::shared_ptr<ScanRun> scanWithOptionsFrom(
    const QString& root, OptionsSource options, ScanEventSink sink);

// The most sizes of one project measured at the same time.
inline constexpr int sizeWindow = 4;

// How many size helpers a scan has, and threads that walk at once: the larger of `activeProcessors` and 2.
int concurrencyWidth(int activeProcessors);

// How many of a scan's git runs start side by side, for a scan of `width`: half of it, at least one.
int gitWidth(int width);

// Measures each item (SizeCalculator, with the context's size helpers when it has them; an item offered
// whole and the items inside it in one walk, counted as one of the window), at most sizeWindow at a time
// (the calling thread is one of them), each folder opened through the context's opener. The walk that
// measures `items[i]` shows its folders to `watchers[i]` where there is one (not null) as it lists them, so
// that a look through the item lists nothing again. Returns the measurements in the order of `items` once
// every started measurement has ended; nothing once `context.stop` was requested (no further item starts
// then, and a measurement under way ends).
std::optional<QList<Measurement>> measureSizes(
    const QList<CleanableItem>& items, const QList<FolderWatcher*>& watchers, const ScanContext& context);

} // namespace ScanEngine

} // namespace vellumtide
