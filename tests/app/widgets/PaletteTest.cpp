/*
 * Measures the palette's colours in both schemes instead of comparing them with fixed values.
 * Palette::color supplies each colour and linear turns its channels into light; from there
 * luminance feeds contrast, for readability, and lab feeds distance, for telling colours apart.
 * The loops use EXPECT, so a run goes on past a failing pair and reports the others too. The last
 * two tests also check the QPalette built from a scheme and measure text through the shared
 * contrastRatio helper.
 */
#include "widgets/Palette.h"
#include "app/widgets/ContrastAudit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

using namespace mossgate;

namespace {

constexpr std::array kSchemes { ColorScheme::light, ColorScheme::dark };
constexpr std::array kBackgrounds { Color::appBackground, Color::surface, Color::surfaceSecondary };
constexpr std::array kStates { Color::accent, Color::warning, Color::success, Color::danger, Color::neutral };
constexpr std::array kSegments { Color::segmentProjects, Color::segmentCaches, Color::segmentSimulators,
    Color::segmentDocker, Color::segmentAIModels, Color::segmentAndroid, Color::segmentOther };

const char* nameOf(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? "dark" : "light";
}

// Undoes the sRGB curve for one channel between 0 and 1: a straight line near black, a power above
// it. A channel of 0.5 gives only about 0.214, so weighting the raw channels would misjudge
// brightness.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Relative luminance as the web's accessibility guidelines define it for sRGB.
double luminance(const QColor& color)
{
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The larger luminance goes on top, so swapping foreground and background changes nothing and the
// result is at least 1. The 0.05 also keeps the divisor above zero for black: white on black gives
// 1.05 / 0.05 = 21, the highest ratio there is.
double contrast(Color foreground, Color background, ColorScheme scheme)
{
    const double a = luminance(Palette::color(foreground, scheme));
    const double b = luminance(Palette::color(background, scheme));
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Lab {
    double l, a, b;
};

// CIE L*a*b* under D65, where a distance of about 2 is just noticeable and 15 plainly another colour.
Lab lab(const QColor& color)
{
    const double r = linear(color.redF()), g = linear(color.greenF()), b = linear(color.blueF());
    // A straight line replaces the cube root near zero, where the root is too steep. Both give
    // about 0.207 at 0.008856, so there is no jump between them.
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    // Dividing by the white point brings white to 1 on this axis and on z; y needs no divisor
    // because its weights already add up to 1. White therefore ends near l = 100, a = 0, b = 0.
    const double x = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
    const double y = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
    const double z = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
    return { 116 * y - 16, 500 * (x - y), 200 * (y - z) };
}

double distance(Color one, Color other, ColorScheme scheme)
{
    const Lab p = lab(Palette::color(one, scheme));
    const Lab q = lab(Palette::color(other, scheme));
    return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
}

// Starts j after i, so no entry meets itself (distance 0) and each pair is measured once: 10 pairs
// per scheme for the five states, 21 for the seven segments.
template <size_t N> void expectPairwiseDistinct(const std::array<Color, N>& colors, double atLeast)
{
    for (const ColorScheme scheme : kSchemes)
        for (size_t i = 0; i < N; ++i)
            for (size_t j = i + 1; j < N; ++j)
                EXPECT_GE(distance(colors[i], colors[j], scheme), atLeast)
                    << nameOf(scheme) << ": colours " << int(colors[i]) << " and " << int(colors[j]);
}

} // namespace

// Body text needs 4.5:1 against whatever it sits on; coloured states and icons, 3:1.
TEST(PaletteTest, TextAndStatesStayReadableOnEveryBackground)
{
    for (const ColorScheme scheme : kSchemes)
        for (const Color background : kBackgrounds) {
            for (const Color text : { Color::textPrimary, Color::textSecondary })
                EXPECT_GE(contrast(text, background, scheme), 4.5)
                    << nameOf(scheme) << ": text " << int(text) << " on " << int(background);
            // PaletteContrast below asks 4.5 of these same states on the same backgrounds, so a
            // changed state colour has to meet that higher bound as well.
            for (const Color state : kStates)
                EXPECT_GE(contrast(state, background, scheme), 3.0)
                    << nameOf(scheme) << ": state " << int(state) << " on " << int(background);
        }
}

TEST(PaletteTest, StatesAndChartSegmentsTellApart)
{
    expectPairwiseDistinct(kStates, 15);
    expectPairwiseDistinct(kSegments, 15);
    for (const ColorScheme scheme : kSchemes)
        for (const Color segment : kSegments)
            EXPECT_GE(distance(segment, Color::surfaceSecondary, scheme), 15)
                << nameOf(scheme) << ": segment " << int(segment) << " against the free space";
}

TEST(PaletteTest, BordersShowAndEachSchemeIsWhatItSays)
{
    for (const ColorScheme scheme : kSchemes) {
        // A border only has to be seen, so 5 is enough: above the 2 that is just noticeable, well
        // below the 15 asked of states.
        EXPECT_GE(distance(Color::border, Color::surface, scheme), 5) << nameOf(scheme);
        // A scheme counts as dark when its background gives less light than its text. Exchanging
        // the two schemes' colours would leave every contrast as it was, but it fails here.
        const bool darkBackground = luminance(Palette::color(Color::appBackground, scheme))
            < luminance(Palette::color(Color::textPrimary, scheme));
        EXPECT_EQ(darkBackground, scheme == ColorScheme::dark);
    }
}

TEST(PaletteSchemeTest, WidgetPalettesReadAsTheirScheme)
{
    for (const ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        const QPalette palette = Palette::widgetPalette(scheme);
        // schemeOf gets nothing but the QPalette, so it has to find the scheme again from the
        // colours widgetPalette put there.
        EXPECT_EQ(Palette::schemeOf(palette), scheme);
        EXPECT_EQ(palette.color(QPalette::Window), Palette::color(Color::appBackground, scheme));
        EXPECT_EQ(palette.color(QPalette::Text), Palette::color(Color::textPrimary, scheme));
    }
}

TEST(PaletteContrast, TextColoursReadOnEveryBackgroundAndWhiteOnTheSelection)
{
    const Color texts[] = { Color::textPrimary, Color::textSecondary, Color::accent, Color::warning,
        Color::success, Color::danger, Color::neutral };
    const Color backgrounds[] = { Color::appBackground, Color::surface, Color::surfaceSecondary };
    for (const ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        const char* schemeName = scheme == ColorScheme::light ? "light" : "dark";
        for (const Color text : texts)
            for (const Color background : backgrounds)
                EXPECT_GE(mossgate::test::contrastRatio(
                              Palette::color(text, scheme), Palette::color(background, scheme)),
                    4.5)
                    << schemeName << " text " << int(text) << " on " << int(background);
        EXPECT_GE(mossgate::test::contrastRatio(Qt::white, Palette::color(Color::selection, scheme)), 4.5)
            << schemeName;
    }
}
