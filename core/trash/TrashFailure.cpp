/*
 * Hashes both fields that equality compares, so equal failures hash alike.
 */
#include "trash/TrashFailure.h"

namespace vellumtide {

size_t qHash(const TrashFailure& failure, size_t seed)
{
    return qHashMulti(seed, failure.url, failure.message);
}

} // namespace vellumtide
