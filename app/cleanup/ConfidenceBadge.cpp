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
    , m_text(text)
    , m_color(color)
{
    setObjectName(QStringLiteral("confidenceBadge"));
    setAccessibleName(m_text);
    setFont(Fonts::system(10, QFont::Medium));
    const QFontMetrics metrics = fontMetrics();
    setFixedSize(metrics.horizontalAdvance(m_text) + 2 * badgePadding.width(),
        metrics.height() + 2 * badgePadding.height());
}

void ConfidenceBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    RowPainting::paintCapsuleAt(painter, 0, height() / 2, m_text, font(), Palette::color(m_color),
        Palette::translucent(m_color, badgeFillOpacity), badgePadding);
}

} // namespace mossgate
