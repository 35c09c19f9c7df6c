#pragma once

#include "ScanEvent.h"

#include <QString>

#include <memory>

namespace vellumtide {

struct ScanOptions;

namespace ScanEngine {

// One running scan. The scan runs on threads of its own; dropping the last reference does not
// wait for it, but cancel() makes it stop promptly (running git children are killed) and send
// its final scanCompleted.
class ScanRun {
public:
    virtual ~ScanRun() = default;
    virtual void cancel() = 0;
    // Blocks until the scan has sent scanCompleted; for tests and tools, never the main thread.
    virtual void wait() = 0;
};

// Starts a scan of `root` and returns at once. `sink` receives every event in the engine's order,
// from the scan's own threads, ending with exactly one ScanCompleted (also after cancel()).
std::shared_ptr<ScanRun> scan(const QString& root, const ScanOptions& options, ScanEventSink sink);

} // namespace ScanEngine

} // namespace vellumtide
