/*
 * Checks that a widget holds one colour binding per palette role and that a binding follows the
 * appearance. The colour is read through painted(), which grabs the label first, because the
 * palette is brought up to date only by a paint.
 */
#include "widgets/ColorBinding.h"
#include "widgets/AppAppearance.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

QColor painted(QLabel& label)
{
    label.grab(); // bindings apply their colour before each paint
    return label.palette().color(QPalette::WindowText);
}

TEST(ColorBinding, BindingARoleAgainReplacesItsColourAndAddsNothing)
{
    QLabel label(QStringLiteral("Testing…"));
    label.resize(120, 20);
    ColorBinding::bind(&label, QPalette::WindowText, Color::warning);
    // Counted after the first bind, so whatever that call added to the label is included and only
    // growth from the second bind fails.
    const qsizetype children = label.children().size();

    label.setText(QStringLiteral("Connected"));
    ColorBinding::bind(&label, QPalette::WindowText, Color::success);
    EXPECT_EQ(painted(label), Palette::color(Color::success));
    EXPECT_EQ(label.children().size(), children);

    ColorBinding::bind(&label, QPalette::Window, Color::surface);
    EXPECT_EQ(painted(label), Palette::color(Color::success)) << "another role keeps its own binding";
}

TEST(ColorBinding, FollowsTheAppearanceInForce)
{
    QLabel label(QStringLiteral("Connected"));
    label.resize(120, 20);
    ColorBinding::bind(&label, QPalette::WindowText, Color::success);
    // The label is bound once, before either appearance is applied, so both colours must come from
    // that one binding.
    for (const auto& [appearance, scheme] : { std::pair(AppAppearance::dark, ColorScheme::dark),
             std::pair(AppAppearance::light, ColorScheme::light) }) {
        applyAppearance(appearance);
        EXPECT_EQ(painted(label), Palette::color(Color::success, scheme));
    }
    applyAppearance(AppAppearance::system);
}

} // namespace
