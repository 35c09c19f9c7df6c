/*
 * Resolves a colour role through one fixed table, in a scheme that the caller names or that is
 * read from the application's palette. The scheme is not stored: currentScheme() judges the
 * palette afresh at each call. widgetPalette() sets window and text colours that schemeOf() maps
 * back to the same scheme, so installing its result as the application's palette also switches the
 * colours painted by hand.
 */
#include "widgets/Palette.h"

#include <QGuiApplication>

#include <array>

namespace mossgate::Palette {

namespace {

struct Values {
    QRgb dark;
    QRgb light;
};

// Indexed by Color, in its declaration order.
constexpr std::array<Values, 19> paletteTable { {
    { 0x090a0f, 0xf3f4f7 }, // appBackground
    { 0x131520, 0xffffff }, // surface
    { 0x1a1d2b, 0xeef0f4 }, // surfaceSecondary
    { 0x232636, 0xe0e3e9 }, // border
    { 0xe8eaf2, 0x161821 }, // textPrimary
    { 0x9499ac, 0x5d6375 }, // textSecondary
    { 0x4fa3b8, 0x257488 }, // accent
    { 0xd9a441, 0x85550b }, // warning
    { 0x4caf7d, 0x29714f }, // success
    { 0xd0675a, 0xb4473b }, // danger
    { 0x7d8aa6, 0x5a6683 }, // neutral
    { 0x246f82, 0x226a7c }, // selection
    { 0x3987e5, 0x2a78d6 }, // segmentProjects
    { 0xd95926, 0xeb6834 }, // segmentCaches
    { 0x199e70, 0x16936a }, // segmentSimulators
    { 0xc98500, 0xb27700 }, // segmentDocker
    { 0xd55181, 0xcf4f86 }, // segmentAIModels
    { 0x008300, 0x008300 }, // segmentAndroid
    { 0x656b84, 0x878da0 }, // segmentOther
} };
// segmentOther must stay the last enumerator, since the check counts up to it: 18 + 1 = 19.
// Swapped rows still pass, so the order needs care when editing.
static_assert(paletteTable.size() == size_t(Color::segmentOther) + 1);

} // namespace

QColor color(Color color, ColorScheme scheme)
{
    const Values& values = paletteTable[size_t(color)];
    // The entries have no alpha byte. fromRgb ignores that and gives opaque colours, where
    // fromRgba would make them fully transparent.
    return QColor::fromRgb(scheme == ColorScheme::dark ? values.dark : values.light);
}

QColor color(Color color)
{
    return Palette::color(color, currentScheme());
}

QColor translucent(Color color, qreal opacity)
{
    QColor shade = Palette::color(color);
    // Table colours start at alpha 1, so an opacity of 0.45 gives alpha 0.45.
    shade.setAlphaF(float(shade.alphaF() * opacity));
    return shade;
}

ColorScheme schemeOf(const QPalette& palette)
{
    // In the dark widget palette the text's lightness is 237 and the window's 12, hence dark.
    // Equal values count as light.
    const bool dark
        = palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
    return dark ? ColorScheme::dark : ColorScheme::light;
}

ColorScheme currentScheme()
{
    return schemeOf(QGuiApplication::palette());
}

QPalette widgetPalette(ColorScheme scheme)
{
    const auto c = [scheme](Color role) { return color(role, scheme); };
    // The constructor derives the other roles from these two colours, so the explicit ones have to
    // be set after it.
    QPalette palette(c(Color::surfaceSecondary), c(Color::appBackground));
    palette.setColor(QPalette::WindowText, c(Color::textPrimary));
    palette.setColor(QPalette::Base, c(Color::surface));
    palette.setColor(QPalette::AlternateBase, c(Color::surfaceSecondary));
    palette.setColor(QPalette::Text, c(Color::textPrimary));
    palette.setColor(QPalette::ButtonText, c(Color::textPrimary));
    palette.setColor(QPalette::BrightText, c(Color::danger));
    palette.setColor(QPalette::PlaceholderText, c(Color::textSecondary));
    palette.setColor(QPalette::ToolTipBase, c(Color::surface));
    palette.setColor(QPalette::ToolTipText, c(Color::textPrimary));
    palette.setColor(QPalette::Highlight, c(Color::selection));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, c(Color::accent));
    palette.setColor(QPalette::LinkVisited, c(Color::accent));
    palette.setColor(QPalette::Mid, c(Color::border));
    palette.setColor(QPalette::Dark, c(Color::border));
    // setColor without a group writes the disabled group too, so this loop must follow the calls
    // above or they would undo it.
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, c(Color::textSecondary));
    return palette;
}

} // namespace mossgate::Palette
