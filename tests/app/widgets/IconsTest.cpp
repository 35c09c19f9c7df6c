#include "widgets/Icons.h"

#include "support/TestNames.h"

#include <QImage>
#include <QPixmap>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

class DrawnMark : public testing::TestWithParam<const char*> { };

// Without a theme that has the symbol, the style's arrows are green pictures; a disclosure mark or an
// arrow between two paths must still take the row's colour.
TEST_P(DrawnMark, TakesTheTintWhateverTheTheme)
{
    const QColor tint(200, 30, 60);
    const QImage image = Icons::tinted(QLatin1String(GetParam()), tint, QSize(16, 16), 1)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    int marked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Faint edge pixels lose precision once unpremultiplied.
            if (qAlpha(pixel) < 128) continue;
            ++marked;
            EXPECT_LE(std::abs(qRed(pixel) - tint.red()) + std::abs(qGreen(pixel) - tint.green())
                    + std::abs(qBlue(pixel) - tint.blue()),
                6)
                << x << "," << y;
        }
    EXPECT_GT(marked, 8);
}

INSTANTIATE_TEST_SUITE_P(Symbols, DrawnMark,
    testing::Values("chevron.right", "chevron.down", "chevron.up", "arrow.right", "arrow.turn.down.right"),
    [](const auto& info) { return vellumtide::test::caseName(info.param); });

} // namespace
