#include "widgets/Icons.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// The built-in picture must load and draw (its resource linked, the SVG reader present), not fall back to
// an empty icon that leaves the welcome window blank.
TEST(ApplicationIcon, IsTheApplicationsOwnPictureDrawnAtEverySize)
{
    const QIcon icon = Icons::application();
    ASSERT_FALSE(icon.isNull());
    for (const int side : { 16, 64, 256 }) {
        const QImage image = icon.pixmap(side, side).toImage();
        ASSERT_EQ(image.width(), side);
        const QColor centreOfTheGate = image.pixelColor(side / 2, side * 3 / 4);
        const QColor moss = image.pixelColor(side / 6, side / 2);
        EXPECT_GT(moss.alpha(), 200) << side;
        EXPECT_GT(moss.green(), moss.red() + 30) << "moss green, not a stock icon, at " << side;
        EXPECT_GT(centreOfTheGate.lightness(), moss.lightness()) << side;
    }
}

} // namespace
