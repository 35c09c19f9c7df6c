#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// The operating system a simulator runtime or SDK belongs to. Declaration order is the order of
// allSimPlatforms() and the order the pages list platforms in; comparisons follow it.
enum class SimPlatform { iOS, watchOS, tvOS, visionOS, other };

// "iOS", "watchOS", "tvOS", "visionOS", "other".
QString toString(SimPlatform platform);
// Only an exact, case-sensitive raw value gives a platform.
std::optional<SimPlatform> simPlatformFromString(const QString& raw);
const QList<SimPlatform>& allSimPlatforms();

inline size_t qHash(SimPlatform platform, size_t seed = 0)
{
    return ::qHash(toString(platform), seed);
}

} // namespace vellumtide
