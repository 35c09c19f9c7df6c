/*
 * Takes the platform's general or fixed font and sets only size and weight, so the family stays
 * the system's choice.
 */
#include "widgets/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>

namespace mossgate::Fonts {

namespace {

QFont sized(QFont font, int points, QFont::Weight weight)
{
    // Pixels, since a point size would scale with the screen's DPI.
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

QFont figures(int points, QFont::Weight weight)
{
    const QFont font = system(points, weight);
    const QFontMetricsF metrics(font);
    // Each digit from 1 to 9 is measured against this width, and the first that differs selects
    // the monospaced font.
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit)
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), zero))
            return monospaced(points, weight);
    return font;
}

} // namespace mossgate::Fonts
