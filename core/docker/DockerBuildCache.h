#pragma once

#include <QDateTime>
#include <QList>

#include <optional>

namespace vellumtide {

// The build cache as one summary; of its entries only the sizes of the shared ones are kept.
struct DockerBuildCache {
    qint64 entryCount = 0;
    qint64 totalBytes = 0; // every entry's size, added up (saturating)
    qint64 reclaimableBytes = 0; // what a prune frees: the sizes of the entries neither in use nor shared
    std::optional<QDateTime> lastUsedAt {}; // the latest readable use of any entry
    // The size of each entry the engine marks shared (with an image's layer or another entry), as the
    // report writes it: three significant digits.
    QList<qint64> sharedEntryBytes {};

    bool operator==(const DockerBuildCache&) const = default;
};

} // namespace vellumtide
