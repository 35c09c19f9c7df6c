/*
 * Looks a variable up in the given map, treating unset and empty values alike.
 */
#include "footprint/EnvironmentDirectory.h"

namespace vellumtide {

std::optional<QString> environmentDirectory(const QString& name, const EnvironmentMap& environment)
{
    const QString value = environment.value(name);
    if (value.isEmpty()) return std::nullopt;
    return value;
}

} // namespace vellumtide
