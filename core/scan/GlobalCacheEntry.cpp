/*
 * Hashes an entry by five text fields, so equal entries hash alike.
 */
#include "scan/GlobalCacheEntry.h"

namespace vellumtide {

size_t qHash(const GlobalCacheEntry& entry, size_t seed)
{
    return qHashMulti(seed, entry.id, entry.name, entry.url, entry.detail, entry.shownPath);
}

} // namespace vellumtide
