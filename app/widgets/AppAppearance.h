#pragma once

#include <QSettings>
#include <QString>

#include <array>
#include <optional>

namespace mossgate {

// The appearance setting: follow the system, or force light or dark.
enum class AppAppearance { system, light, dark };

inline constexpr std::array allAppAppearances { AppAppearance::system, AppAppearance::light,
    AppAppearance::dark };

// The user-defaults key the setting is stored under, as its raw value.
inline constexpr const char* appearanceKey = "appearance";

QString toString(AppAppearance appearance);
// "system", "light" or "dark" exactly; any other text gives no value.
std::optional<AppAppearance> appAppearanceFromString(const QString& raw);

// "System", "Light", "Dark" (translatable).
QString title(AppAppearance appearance);
// The platform symbol name of the setting's icon.
QString symbol(AppAppearance appearance);

// The stored setting; an absent key or any unrecognised text means system (nothing is written back).
AppAppearance storedAppearance(const QSettings& defaults);
void storeAppearance(QSettings& defaults, AppAppearance appearance);

// Puts the application's palette in the setting's colours (and the house style in place, once): the
// light or dark palette, or for system the palette the platform gives. Every widget is told of the change and
// repaints. Main thread.
void applyAppearance(AppAppearance appearance);

} // namespace mossgate
