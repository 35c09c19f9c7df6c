/*
 * Paints a short text in a capsule and keeps the widget exactly as large as that capsule.
 */
#include "cleanup/ConfidenceBadge.h"

#include "widgets/Fonts.h"
#include "widgets/RowPainting.h"

#include <QPainter>

namespace mossgate {

namespace {
constexpr QSize badgePadding(7, 2);
constexpr qreal badgeFillOpacity = 0.12;
} // namespace

ConfidenceBadge::ConfidenceBadge(const QString& text, Color color, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("confidenceBadge"));
    // Set before `showAs`, which measures the text in this font.
    setFont(Fonts::system(10, QFont::Medium));
    showAs(text, color);
}

void ConfidenceBadge::showAs(const QString& text, Color color)
{
    m_text = text;
    m_color = color;
    setAccessibleName(m_text);
    const QFontMetrics metrics = fontMetrics();
    // The padding counts on both sides: a text 40 wide and 12 high makes a badge of 54 by 16.
    setFixedSize(metrics.horizontalAdvance(m_text) + 2 * badgePadding.width(),
        metrics.height() + 2 * badgePadding.height());
    update();
}

void ConfidenceBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    RowPainting::paintCapsuleAt(painter, 0, height() / 2, m_text, font(), Palette::color(m_color),
        Palette::translucent(m_color, badgeFillOpacity), badgePadding);
}

} // namespace mossgate
