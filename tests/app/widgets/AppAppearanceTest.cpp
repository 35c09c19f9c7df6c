/*
 * Checks the appearance setting from its stored string to the colours on screen, and the menu that
 * changes it. The setting lives in the user defaults and its effect in the application-wide
 * palette, both shared by the whole process. The fixture therefore redirects the defaults before
 * each test and returns to the system appearance after it. Tests that read or write either of them
 * must use the fixture.
 */
#include "widgets/AppAppearance.h"
#include "base/UserDefaults.h"
#include "widgets/AppearanceMenu.h"
#include "widgets/CardBackground.h"
#include "widgets/Palette.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// Points the user defaults at a fresh folder and puts back the platform's palette afterwards.
class AppearanceFixture : public testing::Test {
protected:
    // Runs before the test body, so the defaults are looked up in the temporary folder from the
    // first access on and the user's own settings stay out of the test.
    void SetUp() override
    {
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    // A forced palette would otherwise carry over into the next test in the same process. The
    // temporary folder itself is removed later, when the fixture is destroyed.
    void TearDown() override
    {
        applyAppearance(AppAppearance::system);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    QTemporaryDir config;
    QByteArray savedConfig;
};

// grab() paints a widget even if it was never shown. The middle is taken from the image's size,
// since a scaled display gives more pixels than the widget's size. The mask drops the alpha, so
// results compare with plain 0xrrggbb values.
QRgb centrePixel(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2) & RGB_MASK;
}

} // namespace

// The strings are what gets stored, so each one must convert back to the same value. The match is
// case-sensitive: "dark" is known, "Dark" gives nullopt.
TEST(AppAppearanceTest, RawValuesAreExact)
{
    for (const AppAppearance appearance : allAppAppearances)
        EXPECT_EQ(appAppearanceFromString(toString(appearance)), appearance);
    EXPECT_EQ(toString(AppAppearance::dark), QStringLiteral("dark"));
    EXPECT_EQ(appAppearanceFromString(QStringLiteral("Dark")), std::nullopt);
    EXPECT_EQ(title(AppAppearance::system), QStringLiteral("System"));
    EXPECT_EQ(symbol(AppAppearance::light), QStringLiteral("sun.max"));
}

// Covers a missing value, an unknown one and a valid one. Reading falls back to the system
// appearance without writing, so the unknown string is still there afterwards.
TEST_F(AppearanceFixture, UnrecognisedStoredValueMeansSystemAndStaysStored)
{
    const auto defaults = vellumtide::UserDefaults::standard();
    EXPECT_EQ(storedAppearance(*defaults), AppAppearance::system);
    defaults->setValue("appearance", "Dark");
    EXPECT_EQ(storedAppearance(*defaults), AppAppearance::system);
    EXPECT_EQ(defaults->value("appearance").toString(), QStringLiteral("Dark"));
    defaults->setValue("appearance", "light");
    EXPECT_EQ(storedAppearance(*defaults), AppAppearance::light);
}

TEST_F(AppearanceFixture, ForcedAppearanceRecoloursExistingViewsAndSystemRestoresThePlatformPalette)
{
    const QPalette platform = QApplication::palette();
    // Created before the appearance changes, so the pixels below prove that an existing widget
    // picks up the new colours.
    CardBackground card(Color::surface);
    card.resize(80, 40);

    applyAppearance(AppAppearance::dark);
    EXPECT_EQ(Palette::currentScheme(), ColorScheme::dark);
    EXPECT_EQ(centrePixel(card), 0x131520u);

    applyAppearance(AppAppearance::light);
    EXPECT_EQ(Palette::currentScheme(), ColorScheme::light);
    EXPECT_EQ(centrePixel(card), 0xffffffu);

    // Returning to system must bring back the very palette saved at the start, not a light or dark
    // one made by the application.
    applyAppearance(AppAppearance::system);
    EXPECT_EQ(QApplication::palette(), platform);
    EXPECT_EQ(Palette::currentScheme(), Palette::schemeOf(platform));
}

TEST_F(AppearanceFixture, MenuShowsSystemForAnUnrecognisedStoredValue)
{
    vellumtide::UserDefaults::standard()->setValue("appearance", "Dark");
    AppearanceMenu menu;
    EXPECT_EQ(menu.appearance(), AppAppearance::system);
    EXPECT_EQ(menu.toolTip(), QStringLiteral("Appearance: System"));
    EXPECT_EQ(menu.accessibleName(), QStringLiteral("Appearance"));
    const QList<QAction*> choices = menu.menu()->actions();
    // The tests rely on this order: index 0 is System and index 2 is Dark.
    ASSERT_EQ(choices.size(), 3);
    EXPECT_TRUE(choices[0]->isChecked());
    EXPECT_EQ(choices[2]->text(), QStringLiteral("Dark"));
}

// One trigger must do everything at once: store the lowercase string, switch the palette, update
// the tooltip and move the check mark away from System.
TEST_F(AppearanceFixture, ChoosingFromTheMenuStoresAndAppliesTheChoice)
{
    AppearanceMenu menu;
    menu.menu()->actions()[2]->trigger();

    EXPECT_EQ(vellumtide::UserDefaults::standard()->value("appearance").toString(), QStringLiteral("dark"));
    EXPECT_EQ(Palette::currentScheme(), ColorScheme::dark);
    EXPECT_EQ(menu.toolTip(), QStringLiteral("Appearance: Dark"));
    EXPECT_TRUE(menu.menu()->actions()[2]->isChecked());
    EXPECT_FALSE(menu.menu()->actions()[0]->isChecked());
}

TEST_F(AppearanceFixture, MenuAppliesTheStoredSettingWhenFirstShown)
{
    vellumtide::UserDefaults::standard()->setValue("appearance", "dark");
    AppearanceMenu menu;
    // Constructing the menu alone leaves the palette as it is; the stored setting is applied by
    // the show() below.
    EXPECT_NE(QApplication::palette(), Palette::widgetPalette(ColorScheme::dark));
    menu.show();
    EXPECT_EQ(Palette::currentScheme(), ColorScheme::dark);
}

// Draws the button's icon after each choice and compares its colour with the current text colour,
// so an icon left in the previous scheme's colour is caught.
TEST_F(AppearanceFixture, TheButtonKeepsASymbolInTheTextColourForEveryChoice)
{
    AppearanceMenu menu;
    for (const AppAppearance appearance : allAppAppearances) {
        menu.choose(appearance);
        const QImage symbol = menu.icon().pixmap(menu.iconSize()).toImage();
        ASSERT_FALSE(symbol.isNull()) << qPrintable(title(appearance));
        // The most opaque pixel carries the stroke's colour undiluted by anti-aliasing.
        QRgb stroke = 0;
        // Starts from a fully transparent value and replaces it only by a more opaque pixel, so
        // the first of several equally opaque ones is kept.
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                if (qAlpha(symbol.pixel(x, y)) > qAlpha(stroke)) stroke = symbol.pixel(x, y);
        // Read inside the loop, after the choice is applied, because the text colour changes with
        // the scheme.
        const QColor wanted = Palette::color(Color::textPrimary);
        const QColor drawn = QColor::fromRgb(stroke);
        // Within the rounding of anti-aliased edges.
        EXPECT_LE(std::abs(drawn.red() - wanted.red()) + std::abs(drawn.green() - wanted.green())
                + std::abs(drawn.blue() - wanted.blue()),
            3)
            << qPrintable(title(appearance));
    }
}
