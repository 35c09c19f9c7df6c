/*
 * Converts platforms to and from their names through one table, so both directions agree, and
 * lists them in declaration order.
 */
#include "simulators/SimPlatform.h"

#include "base/EnumNames.h"

namespace vellumtide {

namespace {

// The 5 is the number of rows; a new platform needs a row here and an entry in allSimPlatforms().
constexpr EnumNames<SimPlatform, 5> kPlatforms { {
    { SimPlatform::iOS, "iOS" },
    { SimPlatform::watchOS, "watchOS" },
    { SimPlatform::tvOS, "tvOS" },
    { SimPlatform::visionOS, "visionOS" },
    { SimPlatform::other, "other" },
} };

} // namespace

QString toString(SimPlatform platform)
{
    return enumToString(kPlatforms, platform);
}

std::optional<SimPlatform> simPlatformFromString(const QString& raw)
{
    return enumFromString(kPlatforms, raw);
}

const QList<SimPlatform>& allSimPlatforms()
{
    static const QList<SimPlatform> platforms { SimPlatform::iOS, SimPlatform::watchOS, SimPlatform::tvOS,
        SimPlatform::visionOS, SimPlatform::other };
    return platforms;
}

} // namespace vellumtide
