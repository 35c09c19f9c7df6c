/*
 * Hashes a model by chaining its fields through one seed, in a fixed order. Models that compare
 * equal must hash equal, so a field may be hashed only if == compares it too.
 */
#include "aimodels/AIModel.h"

#include <QHashFunctions>

namespace vellumtide {

namespace {
template <typename T> size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    // Hashing the presence first sets an absent value apart from an empty one.
    seed = ::qHash(value.has_value(), seed);
    return value ? ::qHash(*value, seed) : seed;
}
} // namespace

size_t qHash(const AIModel& model, size_t seed)
{
    seed = ::qHash(model.id, seed);
    seed = qHash(model.source, seed);
    seed = ::qHash(model.name, seed);
    seed = hashOptional(model.publisher, seed);
    seed = hashOptional(model.format, seed);
    seed = ::qHash(model.url, seed);
    seed = ::qHash(model.sizeBytes, seed);
    seed = ::qHash(model.freesBytes, seed);
    seed = hashOptional(model.modifiedAt, seed);
    seed = ::qHash(model.isIncomplete, seed);
    return ::qHash(model.keptFiles, seed);
}

} // namespace vellumtide
