/*
 * Maps each kind of chart segment to a palette entry, and from there to a colour. Both color
 * overloads go through paletteColor, so chart and dots agree once that mapping changes.
 */
#include "overview/SegmentKind.h"

namespace mossgate {

namespace {

Color toolColor(vellumtide::DevToolArea area)
{
    switch (area) {
    case vellumtide::DevToolArea::docker:
        return Color::segmentDocker;
    case vellumtide::DevToolArea::aiModels:
        return Color::segmentAIModels;
    case vellumtide::DevToolArea::android:
        return Color::segmentAndroid;
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new area is not handled.
    return Color::segmentOther;
}

} // namespace

Color SegmentKind::paletteColor() const
{
    switch (kind) {
    case Case::projects:
        return Color::segmentProjects;
    case Case::caches:
        return Color::segmentCaches;
    case Case::simulators:
        return Color::segmentSimulators;
    case Case::tool:
        // The area is optional, so a tool kind built without one falls back to Docker's colour.
        return toolColor(area.value_or(vellumtide::DevToolArea::docker));
    case Case::other:
        return Color::segmentOther;
    case Case::reserved:
        return Color::neutral;
    case Case::free:
        return Color::surfaceSecondary;
    }
    return Color::segmentOther;
}

std::optional<Color> SegmentKind::outline() const
{
    if (kind == Case::free) return Color::neutral;
    return std::nullopt;
}

QColor SegmentKind::color(ColorScheme scheme) const
{
    return Palette::color(paletteColor(), scheme);
}

QColor SegmentKind::color() const
{
    return Palette::color(paletteColor());
}

} // namespace mossgate
