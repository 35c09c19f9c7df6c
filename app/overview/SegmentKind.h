#pragma once

#include "footprint/DevToolArea.h"
#include "widgets/Palette.h"

#include <QColor>

#include <optional>

namespace mossgate {

// What one segment of the overview's disk chart stands for. A tool kind carries its area, so the three
// tool kinds are distinct.
struct SegmentKind {
    enum class Case { projects, caches, simulators, tool, other, reserved, free };

    Case kind = Case::projects;
    std::optional<vellumtide::DevToolArea> area; // set for `tool` only

    static SegmentKind of(Case kind) { return { kind, std::nullopt }; }
    static SegmentKind tool(vellumtide::DevToolArea area) { return { Case::tool, area }; }

    // The palette entry of the kind; `free` is the secondary surface.
    Color paletteColor() const;
    // The line drawn round the kind's fill where the fill alone does not stand out from the card it lies
    // on: free space, whose fill is nearly the card's own.
    std::optional<Color> outline() const;
    // Its value in `scheme`, and in the scheme the application shows now.
    QColor color(ColorScheme scheme) const;
    QColor color() const;

    bool operator==(const SegmentKind&) const = default;
};

} // namespace mossgate
