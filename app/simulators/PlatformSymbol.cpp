/*
 * Maps a simulator platform to a fixed symbol name through one switch.
 */
#include "simulators/PlatformSymbol.h"

namespace mossgate {

QString platformSymbol(vellumtide::SimPlatform platform)
{
    switch (platform) {
    case vellumtide::SimPlatform::iOS:
        return QStringLiteral("iphone");
    case vellumtide::SimPlatform::watchOS:
        return QStringLiteral("applewatch");
    case vellumtide::SimPlatform::tvOS:
        return QStringLiteral("appletv");
    case vellumtide::SimPlatform::visionOS:
        return QStringLiteral("visionpro");
    // With no default label, compilers can warn about an enumerator that has no case.
    case vellumtide::SimPlatform::other:
        break;
    }
    // DeviceRow draws the same name for a missing runtime.
    return QStringLiteral("desktopcomputer");
}

} // namespace mossgate
