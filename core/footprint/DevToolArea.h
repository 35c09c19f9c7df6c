#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vellumtide {

// The developer tools whose footprint on disk the overview measures, in the order every list of them
// follows.
enum class DevToolArea { docker, aiModels, android };

inline constexpr std::array<DevToolArea, 3> allDevToolAreas { DevToolArea::docker, DevToolArea::aiModels,
    DevToolArea::android };

// "docker", "aiModels", "android".
QString toString(DevToolArea area);
// Exactly one of those three texts (case-sensitive); none for anything else.
std::optional<DevToolArea> devToolAreaFromString(const QString& text);

} // namespace vellumtide
