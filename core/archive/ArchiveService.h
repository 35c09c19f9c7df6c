#pragma once

#include "archive/ArchiveEvent.h"

#include <QString>

#include <functional>
#include <memory>

namespace vellumtide {

namespace ArchiveService {

// One running archive. Dropping the last reference does not wait for it; cancel() stops the copy
// before the original is touched, and no event follows the cancellation.
class ArchiveRun {
public:
    virtual ~ArchiveRun() = default;
    virtual void cancel() = 0;
};

// Copies `folder` into `destination` under the folder's own name, verifies the copy and moves the
// original to the Trash, reporting Progress, Verifying and one Finished or Failed to `sink` from
// the run's own threads. Returns at once.
std::shared_ptr<ArchiveRun> archive(const QString& folder, const QString& destination, ArchiveEventSink sink);

} // namespace ArchiveService

// An archive not started yet: calling it with a sink starts the run. It lets a consumer decline a
// run without anything being copied.
using ArchiveStream = std::function<std::shared_ptr<ArchiveService::ArchiveRun>(ArchiveEventSink)>;

} // namespace vellumtide
