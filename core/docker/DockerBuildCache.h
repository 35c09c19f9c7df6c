#pragma once

#include <QDateTime>

#include <optional>

namespace vellumtide {

// The build cache as one summary; its entries are not kept one by one.
struct DockerBuildCache {
    qint64 entryCount = 0;
    qint64 totalBytes = 0; // every entry's size, added up (saturating)
    qint64 reclaimableBytes = 0; // what a prune frees: the sizes of the entries neither in use nor shared
    std::optional<QDateTime> lastUsedAt {}; // the latest readable use of any entry

    bool operator==(const DockerBuildCache&) const = default;
};

} // namespace vellumtide
