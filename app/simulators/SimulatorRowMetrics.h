#pragma once

namespace mossgate::SimulatorRowMetrics {

// What a device row and a runtime row share, so that their columns line up in one list.
inline constexpr int horizontalPadding = 14;
inline constexpr int verticalPadding = 8;
inline constexpr int spacing = 11;
inline constexpr int symbolFrameWidth = 18;
inline constexpr int minimumGap = 8;
inline constexpr int miniSpinnerDiameter = 12;

} // namespace mossgate::SimulatorRowMetrics
