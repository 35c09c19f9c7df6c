/*
 * Turns a tool area's measured footprint into tile content. The chart takes its segment names from
 * title as well, so tile and chart call an area the same.
 */
#include "overview/ToolTile.h"

#include "base/ByteCountFormatter.h"

#include <QStringList>

namespace mossgate::ToolTile {

using vellumtide::DevToolArea;
using vellumtide::ByteCountFormatter::string;

QString title(DevToolArea area)
{
    switch (area) {
    case DevToolArea::docker: return QStringLiteral("Docker");
    case DevToolArea::aiModels: return QStringLiteral("AI Models");
    case DevToolArea::android: return QStringLiteral("Android");
    }
    // A value outside the enumerators gets an empty title, as it gets an empty icon below.
    return {};
}

QString icon(DevToolArea area)
{
    switch (area) {
    case DevToolArea::docker: return QStringLiteral("shippingbox");
    case DevToolArea::aiModels: return QStringLiteral("cpu");
    case DevToolArea::android: return QStringLiteral("smartphone");
    }
    return {};
}

OverviewTile::Content content(const vellumtide::DevToolUsage& usage, std::function<void()> open)
{
    QStringList parts;
    for (const vellumtide::DevToolComponent& component : usage.components)
        parts << component.label + u' ' + string(component.bytes);
    // The separator stands only between parts: one component has none, and no components give an
    // empty line. The segment kind ties the tile's colour to the chart's.
    return { title(usage.area), icon(usage.area), SegmentKind::tool(usage.area), string(usage.totalBytes()),
        parts.join(QStringLiteral(" \u00b7 ")), std::move(open) };
}

} // namespace mossgate::ToolTile
