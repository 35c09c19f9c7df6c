/*
 * Converts areas to their texts and back, the reverse searching through the forward conversion so
 * the two can't disagree.
 */
#include "footprint/DevToolArea.h"

namespace vellumtide {

QString toString(DevToolArea area)
{
    switch (area) {
    case DevToolArea::docker:
        return QStringLiteral("docker");
    case DevToolArea::aiModels:
        return QStringLiteral("aiModels");
    case DevToolArea::android:
        return QStringLiteral("android");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<DevToolArea> devToolAreaFromString(const QString& text)
{
    for (const DevToolArea area : allDevToolAreas)
        if (toString(area) == text) return area;
    return std::nullopt;
}

} // namespace vellumtide
