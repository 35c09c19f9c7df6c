/*
 * Turns component kinds into raw names and back through one table, so that both directions agree.
 */
#include "android/AndroidComponentKind.h"

#include "base/EnumNames.h"

namespace vellumtide {

namespace {
// The count must match the rows. A new kind needs a row here and an entry in
// allAndroidComponentKinds as well, since neither list is derived from the enum.
constexpr EnumNames<AndroidComponentKind, 8> names { {
    { AndroidComponentKind::systemImage, "systemImage" },
    { AndroidComponentKind::platform, "platform" },
    { AndroidComponentKind::buildTools, "buildTools" },
    { AndroidComponentKind::ndk, "ndk" },
    { AndroidComponentKind::sources, "sources" },
    { AndroidComponentKind::cmake, "cmake" },
    { AndroidComponentKind::emulator, "emulator" },
    { AndroidComponentKind::platformTools, "platformTools" },
} };
} // namespace

QString toString(AndroidComponentKind kind)
{
    return enumToString(names, kind);
}

std::optional<AndroidComponentKind> androidComponentKindFromString(const QString& raw)
{
    return enumFromString(names, raw);
}

} // namespace vellumtide
