#pragma once

#include <QString>

#include <optional>

namespace mossgate {

// A readable label for a system image folder, from the three folders after its last "system-images"
// component: "Android 34 · Google APIs (arm64-v8a)". None when fewer than three follow.
std::optional<QString> systemImageLabel(const QString& path);

// An emulator's or device's name as the SDK writes it, with its underscores read as spaces.
QString spacedName(QString name);

} // namespace mossgate
