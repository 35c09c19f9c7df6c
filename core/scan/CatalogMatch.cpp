/*
 * Hashes a catalog match by its kind's name and tier.
 */
#include "scan/CatalogMatch.h"

namespace vellumtide {

size_t qHash(const CatalogMatch& match, size_t seed)
{
    return qHashMulti(seed, toString(match.kind), static_cast<int>(match.tier));
}

} // namespace vellumtide
