#include "widgets/Palette.h"
#include "app/widgets/ContrastAudit.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace mossgate;

struct PaletteCase {
    const char* name;
    Color color;
    QRgb dark;
    QRgb light;
};

class PaletteTest : public testing::TestWithParam<PaletteCase> { };

TEST_P(PaletteTest, HasItsDarkAndLightValue)
{
    EXPECT_EQ(Palette::color(GetParam().color, ColorScheme::dark), QColor::fromRgb(GetParam().dark));
    EXPECT_EQ(Palette::color(GetParam().color, ColorScheme::light), QColor::fromRgb(GetParam().light));
}

INSTANTIATE_TEST_SUITE_P(Table, PaletteTest,
    testing::Values(PaletteCase { "appBackground", Color::appBackground, 0x090a0f, 0xf3f4f7 },
        PaletteCase { "surface", Color::surface, 0x131520, 0xffffff },
        PaletteCase { "surfaceSecondary", Color::surfaceSecondary, 0x1a1d2b, 0xeef0f4 },
        PaletteCase { "border", Color::border, 0x232636, 0xe0e3e9 },
        PaletteCase { "textPrimary", Color::textPrimary, 0xe8eaf2, 0x161821 },
        PaletteCase { "textSecondary", Color::textSecondary, 0x9499ac, 0x5d6375 },
        PaletteCase { "accent", Color::accent, 0x4fa3b8, 0x257488 },
        PaletteCase { "warning", Color::warning, 0xd9a441, 0x85550b },
        PaletteCase { "success", Color::success, 0x4caf7d, 0x29714f },
        PaletteCase { "danger", Color::danger, 0xd0675a, 0xb4473b },
        PaletteCase { "neutral", Color::neutral, 0x7d8aa6, 0x5a6683 },
        PaletteCase { "selection", Color::selection, 0x246f82, 0x226a7c },
        PaletteCase { "segmentProjects", Color::segmentProjects, 0x3987e5, 0x2a78d6 },
        PaletteCase { "segmentCaches", Color::segmentCaches, 0xd95926, 0xeb6834 },
        PaletteCase { "segmentSimulators", Color::segmentSimulators, 0x199e70, 0x1baf7a },
        PaletteCase { "segmentDocker", Color::segmentDocker, 0xc98500, 0xeda100 },
        PaletteCase { "segmentAIModels", Color::segmentAIModels, 0xd55181, 0xe87ba4 },
        PaletteCase { "segmentAndroid", Color::segmentAndroid, 0x008300, 0x008300 },
        PaletteCase { "segmentOther", Color::segmentOther, 0x4a5066, 0xb9becb }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(PaletteSchemeTest, WidgetPalettesReadAsTheirScheme)
{
    for (const ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        const QPalette palette = Palette::widgetPalette(scheme);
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
