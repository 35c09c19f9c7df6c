#pragma once

#include <QColor>
#include <QPalette>

namespace mossgate {

// The application's colours. Each has a dark and a light value, chosen so that text in any of them
// reaches 4.5:1 against the backgrounds it is drawn on; which one a view gets depends on the
// colour scheme in force when it paints, so views read colours at paint time and follow a change of
// appearance without being rebuilt.
enum class Color {
    appBackground, // background of whole screens and pages
    surface, // fill of cards and panels
    surfaceSecondary, // secondary fills, the toast capsule, free space in the disk chart
    border, // borders, dividers, card outlines
    textPrimary,
    textSecondary,
    accent, // teal: prominent buttons, rim of info toasts
    warning, // amber
    success, // green: success states, rim of success toasts
    danger, // red: destructive actions and failures
    neutral, // slate: neutral states and tags
    selection, // fill of selected rows, dark enough under white text
    // The segments of the overview's disk chart.
    segmentProjects,
    segmentCaches,
    segmentSimulators,
    segmentDocker,
    segmentAIModels,
    segmentAndroid,
    segmentOther,
};

enum class ColorScheme { light, dark };

namespace Palette {

// How strongly a disabled control is drawn, the same for every control the program paints itself.
inline constexpr qreal disabledOpacity = 0.45;

// The fixed sRGB value of a colour in a scheme. Pure.
QColor color(Color color, ColorScheme scheme);

// The value in the scheme the application shows now (see currentScheme). Main thread.
QColor color(Color color);
// The same value with its opacity scaled by `opacity`, for washes and faint lines. Main thread.
QColor translucent(Color color, qreal opacity);

// Whether a palette is a dark one: its window text is lighter than its window.
ColorScheme schemeOf(const QPalette& palette);

// The scheme of the application's palette: the one an appearance setting put in place, or the
// platform's own when the setting follows the system. Main thread.
ColorScheme currentScheme();

// A whole widget palette in the application's colours, for the standard controls to follow a forced
// light or dark appearance.
QPalette widgetPalette(ColorScheme scheme);

} // namespace Palette

} // namespace mossgate
