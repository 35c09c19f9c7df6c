/*
 * Hashes an item without identity, note or linkedFrom; equal items still hash alike.
 */
#include "scan/CleanableItem.h"

namespace vellumtide {

size_t qHash(const CleanableItem& item, size_t seed)
{
    return qHashMulti(seed, item.id, item.projectID, item.url, item.name, static_cast<int>(item.kind),
        static_cast<int>(item.confidence));
}

} // namespace vellumtide
