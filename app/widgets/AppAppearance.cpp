/*
 * Translates the appearance setting between its enum value, stored text, title and icon name, and
 * turns it into the application's palette. Storing and applying are separate steps:
 * storeAppearance only writes the settings and applyAppearance only changes the running
 * application, so a choice that should both show now and last needs both calls.
 */
#include "widgets/AppAppearance.h"

#include "base/EnumNames.h"
#include "widgets/HouseStyle.h"
#include "widgets/Palette.h"

#include <QApplication>

namespace mossgate {

namespace {

// The same table serves writing and reading. Changing a string here would make a setting saved
// under the old one read as system.
constexpr vellumtide::EnumNames<AppAppearance, 3> rawValues { {
    { AppAppearance::system, "system" },
    { AppAppearance::light, "light" },
    { AppAppearance::dark, "dark" },
} };

constexpr vellumtide::EnumNames<AppAppearance, 3> symbols { {
    { AppAppearance::system, "circle.lefthalf.filled" },
    { AppAppearance::light, "sun.max" },
    { AppAppearance::dark, "moon" },
} };

} // namespace

QString toString(AppAppearance appearance)
{
    return vellumtide::enumToString(rawValues, appearance);
}

std::optional<AppAppearance> appAppearanceFromString(const QString& raw)
{
    return vellumtide::enumFromString(rawValues, raw);
}

QString title(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::system:
        return QCoreApplication::translate("AppAppearance", "System");
    case AppAppearance::light:
        return QCoreApplication::translate("AppAppearance", "Light");
    case AppAppearance::dark:
        return QCoreApplication::translate("AppAppearance", "Dark");
    }
    // The switch has no default, so the compiler can warn about an enumerator without a title; a
    // value outside the enum is undefined behaviour here.
    Q_UNREACHABLE();
}

QString symbol(AppAppearance appearance)
{
    return vellumtide::enumToString(symbols, appearance);
}

AppAppearance storedAppearance(const QSettings& defaults)
{
    // The text must match a raw value, so "dark" gives dark while "Dark", the title, falls back to
    // system.
    return appAppearanceFromString(defaults.value(QLatin1String(appearanceKey)).toString())
        .value_or(AppAppearance::system);
}

void storeAppearance(QSettings& defaults, AppAppearance appearance)
{
    defaults.setValue(QLatin1String(appearanceKey), toString(appearance));
}

void applyAppearance(AppAppearance appearance)
{
    // The style is asked for on every call, before the palette is set, so callers need no separate
    // set-up step.
    HouseStyle::install();
    switch (appearance) {
    case AppAppearance::system:
        // An empty palette resolves every role against the platform's own, which is what the system
        // appearance means here: Qt 6.4 cannot ask the desktop for its colour scheme.
        QApplication::setPalette(QPalette());
        return;
    case AppAppearance::light:
        QApplication::setPalette(Palette::widgetPalette(ColorScheme::light));
        return;
    case AppAppearance::dark:
        QApplication::setPalette(Palette::widgetPalette(ColorScheme::dark));
        return;
    }
}

} // namespace mossgate
