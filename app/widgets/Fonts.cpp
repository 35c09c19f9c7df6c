#include "widgets/Fonts.h"

#include <QFontDatabase>

namespace mossgate::Fonts {

namespace {

QFont sized(QFont font, int points, QFont::Weight weight)
{
    font.setPixelSize(points);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont system(int points, QFont::Weight weight)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), points, weight);
}

QFont monospaced(int points, QFont::Weight weight)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), points, weight);
}

} // namespace mossgate::Fonts
