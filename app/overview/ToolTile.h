#pragma once

#include "overview/OverviewTile.h"

#include "footprint/DevToolUsage.h"

namespace mossgate::ToolTile {

// The title and symbol a tool area is shown with: "Docker" with "shippingbox", "AI Models" with "cpu",
// "Android" with "smartphone".
QString title(vellumtide::DevToolArea area);
QString icon(vellumtide::DevToolArea area);

// A tile of one area's footprint: its total, and each folder's label and size joined with " · ".
OverviewTile::Content content(const vellumtide::DevToolUsage& usage, std::function<void()> open);

} // namespace mossgate::ToolTile
