#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vellumtide {

// What one SDK package folder is. The order of the cases is the order the page shows them in.
enum class AndroidComponentKind {
    systemImage,
    platform,
    buildTools,
    ndk,
    sources,
    cmake,
    emulator,
    platformTools
};

inline constexpr std::array allAndroidComponentKinds { AndroidComponentKind::systemImage,
    AndroidComponentKind::platform, AndroidComponentKind::buildTools, AndroidComponentKind::ndk,
    AndroidComponentKind::sources, AndroidComponentKind::cmake, AndroidComponentKind::emulator,
    AndroidComponentKind::platformTools };

// The raw value, which is also the kind's identifier: "systemImage", "buildTools", …
QString toString(AndroidComponentKind kind);
// Exactly one of the eight raw values, case-sensitive; nothing for any other text.
std::optional<AndroidComponentKind> androidComponentKindFromString(const QString& raw);

} // namespace vellumtide
