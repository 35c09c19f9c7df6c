#pragma once

#include "scan/GlobalCacheEntry.h"

#include <QString>

namespace mossgate {

// The session's row of one global developer cache. Its identity, the catalog entry's id (the
// path relative to the home folder), keys the cache's size and tick.
struct GlobalCacheItem {
    vellumtide::GlobalCacheEntry entry;

    const QString& id() const { return entry.id; }
    // Never measured, ticked, counted in a total or cleared: see `GlobalCacheEntry::leftAlone`.
    bool isLeftAlone() const { return entry.leftAlone.has_value(); }
    // Holds nothing of its own (its tool emptied it, or only what stays is left): nothing to clear.
    bool isEmpty() const { return !isLeftAlone() && entry.ownEntries.isEmpty(); }
    // Measured, tickable and counted: neither left alone nor empty.
    bool isClearable() const { return !isLeftAlone() && !isEmpty(); }

    bool operator==(const GlobalCacheItem&) const = default;
};

} // namespace mossgate
