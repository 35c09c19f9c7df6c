/*
 * Paints a list row of an icon, a title above a subtitle, and a byte count in a capsule. The count
 * is painted first because its width decides how much room the texts get. The size functions
 * repeat the fonts and paddings used in painting, so both must change together.
 */
#include "shell/SystemRow.h"

#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/Palette.h"
#include "widgets/RowPainting.h"

#include "base/ByteCountFormatter.h"

#include <QPainter>

namespace mossgate {

void SystemRow::paint(QPainter& painter, const QRect& rect, bool emphasised) const
{
    const QRect content = rect.adjusted(RowPainting::horizontalInset, RowPainting::verticalPadding,
        -RowPainting::horizontalInset, -RowPainting::verticalPadding);
    const QRect iconFrame(content.left(), content.top(), RowPainting::iconFrameWidth, content.height());
    const QColor iconColor = emphasised ? QColor(Qt::white) : Palette::color(Color::textSecondary);
    RowPainting::paintSymbol(painter, iconFrame, icon, 12, iconColor);

    // Below 1 byte this is 0, and the texts then give up only the minimum spacer on their right.
    const int figureWidth = paintBytes(painter, content, bytes, emphasised);
    const QRect texts = content.adjusted(RowPainting::iconFrameWidth + RowPainting::spacing, 0,
        -(figureWidth + RowPainting::minimumSpacer), 0);
    const QFont titleFont = Fonts::system(13, QFont::DemiBold);
    const QFont subtitleFont = Fonts::system(11);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int blockHeight = titleHeight + RowPainting::lineSpacing + QFontMetrics(subtitleFont).height();
    // Centres both lines as one block: 30 high in a content of 36, it starts 3 below the top. A
    // row too low for the block makes the offset negative, so the texts spill over at both ends.
    const int top = texts.top() + (texts.height() - blockHeight) / 2;

    RowPainting::paintText(painter, QRect(texts.left(), top, texts.width(), titleHeight), title, titleFont,
        emphasised ? QColor(Qt::white) : Palette::color(Color::textPrimary));
    RowPainting::paintText(painter,
        QRect(texts.left(), top + titleHeight + RowPainting::lineSpacing, texts.width(),
            QFontMetrics(subtitleFont).height()),
        subtitle, subtitleFont,
        emphasised ? RowPainting::translucentWhite(0.85) : Palette::color(Color::textSecondary));
}

QSize SystemRow::sizeHint()
{
    // The fonts must match those in paint(). Once the paddings are taken off, the extra 4 leaves 2
    // above and 2 below the centred texts.
    const int height = QFontMetrics(Fonts::system(13, QFont::DemiBold)).height() + RowPainting::lineSpacing
        + QFontMetrics(Fonts::system(11)).height() + 2 * RowPainting::verticalPadding + 4;
    return { 200, height };
}

namespace {

QFont bytesFont()
{
    return Fonts::monospaced(11, QFont::Medium);
}
constexpr QSize bytesPadding { 7, 3 };

} // namespace

// Measures without painting, with the font and padding that paintBytes() hands to the capsule: a
// figure 40 wide gives 40 + 2 * 7 = 54.
int SystemRow::bytesWidth(qint64 bytes)
{
    if (bytes < 1) return 0;
    return RowPainting::textWidth(bytesFont(), vellumtide::ByteCountFormatter::string(bytes))
        + 2 * bytesPadding.width();
}

// Zero and negative counts draw no capsule and return 0, in step with bytesWidth().
int SystemRow::paintBytes(QPainter& painter, const QRect& rect, qint64 bytes, bool emphasised)
{
    if (bytes < 1) return 0;
    return RowPainting::paintCapsule(painter, rect, vellumtide::ByteCountFormatter::string(bytes),
        bytesFont(), emphasised ? QColor(Qt::white) : Palette::color(Color::textPrimary),
        emphasised ? RowPainting::translucentWhite(0.16) : Palette::color(Color::surfaceSecondary),
        bytesPadding);
}

} // namespace mossgate
