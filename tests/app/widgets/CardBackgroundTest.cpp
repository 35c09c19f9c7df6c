/*
 * Paints a card into an image and checks single pixels for its fill, border and rounded corners,
 * under a forced light appearance so the platform's own colours play no part.
 */
#include "widgets/CardBackground.h"
#include "widgets/AppAppearance.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace mossgate;

TEST(CardBackgroundTest, LightSurfaceCardIsWhiteWithABorderAndRoundedCorners)
{
    applyAppearance(AppAppearance::light);
    CardBackground card(Color::surface);
    card.resize(120, 60);
    QImage image(card.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Without the DrawWindowBackground flag the widget's background is not filled in, so pixels
    // outside the rounded shape stay transparent.
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    applyAppearance(AppAppearance::system);

    // The centre is white, the middles of the top and left edges carry the border, and (0, 0) and
    // (1, 1) lie outside the corner's curve.
    EXPECT_EQ(image.pixel(60, 30), 0xffffffffu);
    EXPECT_EQ(image.pixel(60, 0), 0xffe0e3e9u);
    EXPECT_EQ(image.pixel(0, 30), 0xffe0e3e9u);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
}
