#pragma once

#include <QString>

#include <functional>
#include <variant>

namespace vellumtide {

// What an archive run reports while it copies, verifies and trashes a folder.
namespace ArchiveEvents {
struct Progress {
    qint64 copiedBytes = 0;
    qint64 totalBytes = 0;
    QString currentPath;
};
struct Verifying { };
struct Finished {
    QString destinationDescription; // names where the copy now is
};
struct Failed {
    QString message;
};
} // namespace ArchiveEvents

using ArchiveEvent = std::variant<ArchiveEvents::Progress, ArchiveEvents::Verifying, ArchiveEvents::Finished,
    ArchiveEvents::Failed>;

// Receives a run's events in order, from the run's own threads; no event follows Finished or Failed.
using ArchiveEventSink = std::function<void(const ArchiveEvent&)>;

} // namespace vellumtide
