/*
 * Paints one project's row in the sidebar and answers for its tooltips. of() copies what the row
 * shows out of the session, so painting needs no session. paint() and toolTip() both get their
 * rectangles from layoutOf(), which keeps the areas that react to the pointer on the marks as
 * drawn; both must be given the same row rectangle.
 */
#include "shell/ProjectRow.h"

#include "cleanup/ScanSession.h"
#include "shell/SystemRow.h"
#include "widgets/Fonts.h"
#include "widgets/Palette.h"
#include "widgets/RowPainting.h"
#include "widgets/SharedFormatting.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

namespace mossgate {

namespace {

constexpr int nameLineSpacing = 5;
constexpr int markSize = 9;
constexpr int dotSize = 6;
constexpr qreal secondaryWhite = 0.85;

QString staleText()
{
    return QCoreApplication::translate("ProjectRow", "stale");
}
QFont nameFont()
{
    return Fonts::system(13, QFont::DemiBold);
}
QFont badgeFont()
{
    return Fonts::system(9, QFont::DemiBold);
}
QFont gitFont()
{
    return Fonts::system(11);
}

// Where the parts of a row go; the same for painting and for tooltips.
struct Layout {
    QRect name;
    QRect duplicateMark; // empty without clones
    QRect staleBadge; // empty when not stale
    QRect gitLine; // empty without a git state
    // The y that the clone mark and the stale badge are centred on, whatever their heights.
    int nameLineCenter = 0;
};

// Works from the outside in: the byte figure at the right is reserved first, then the marks, and
// the name gets what is left. Marks and badge follow directly after the name and do not stand at a
// fixed place.
Layout layoutOf(const ProjectRow& row, const QRect& rect)
{
    const QRect content = rect.adjusted(RowPainting::horizontalInset, RowPainting::verticalPadding,
        -RowPainting::horizontalInset, -RowPainting::verticalPadding);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics badgeMetrics(badgeFont());
    const int gitHeight = row.gitStatus ? QFontMetrics(gitFont()).height() : 0;
    const int blockHeight = nameMetrics.height() + (row.gitStatus ? RowPainting::lineSpacing + gitHeight : 0);
    // Centres the one or two lines as a block: 34 pixels of text in a content height of 40 start 3
    // below its top.
    const int top = content.top() + (content.height() - blockHeight) / 2;
    const int textRight
        = content.right() - SystemRow::bytesWidth(row.reclaimableBytes) - RowPainting::minimumSpacer;

    // The 10 here and the 2 in the badge's height match the { 5, 1 } in paint(): 5 on the left and
    // right, 1 above and below. Change them together.
    const int badgeWidth = row.isStale ? RowPainting::textWidth(badgeFont(), staleText()) + 10 : 0;
    const int markWidth = row.duplicateClones.isEmpty() ? 0 : markSize;
    // Each mark brings the gap before it. With the clone mark and a badge 34 wide this is 9 + 5 +
    // 34 + 5 = 53.
    const int marksWidth
        = (markWidth ? markWidth + nameLineSpacing : 0) + (badgeWidth ? badgeWidth + nameLineSpacing : 0);
    const int nameWidth
        = std::min(RowPainting::textWidth(nameFont(), row.name), textRight - content.left() - marksWidth);

    Layout layout;
    layout.nameLineCenter = top + nameMetrics.height() / 2;
    // In a very narrow row the marks and figure can take more than there is, which makes nameWidth
    // negative; the name then gets a width of 0.
    layout.name = QRect(content.left(), top, std::max(nameWidth, 0), nameMetrics.height());
    // QRect::right() is the last pixel inside, hence the + 1: a name from 12 with width 100 ends
    // at 111, and the next mark starts at 117.
    int x = layout.name.right() + 1 + nameLineSpacing;
    if (markWidth) {
        layout.duplicateMark = QRect(x, layout.nameLineCenter - markSize / 2, markSize, markSize);
        x += markWidth + nameLineSpacing;
    }
    if (badgeWidth)
        layout.staleBadge = QRect(x, layout.nameLineCenter - (badgeMetrics.height() + 2) / 2, badgeWidth,
            badgeMetrics.height() + 2);
    if (row.gitStatus)
        layout.gitLine = QRect(content.left(), top + nameMetrics.height() + RowPainting::lineSpacing,
            textRight - content.left(), gitHeight);
    return layout;
}

} // namespace

// Without git details the stash count comes from a default GitDetails. The caller gives the time
// against which staleness is judged.
ProjectRow ProjectRow::of(
    const ScanSession& session, const vellumtide::Project& project, const QDateTime& now)
{
    return { .name = project.name,
        .duplicateClones = session.duplicateClones(project.id),
        .isStale = session.isStale(project.id, now),
        .gitStatus = session.gitStatus(project.id),
        .stashCount = session.gitDetails(project.id).value_or(vellumtide::GitDetails {}).stashCount,
        .reclaimableBytes = session.reclaimableBytes(project.id) };
}

void ProjectRow::paint(QPainter& painter, const QRect& rect, bool emphasised) const
{
    const Layout layout = layoutOf(*this, rect);
    RowPainting::paintText(painter, layout.name, name, nameFont(),
        emphasised ? QColor(Qt::white) : Palette::color(Color::textPrimary));
    if (!layout.duplicateMark.isEmpty())
        RowPainting::paintSymbol(painter, layout.duplicateMark, QStringLiteral("doc.on.doc"), markSize,
            emphasised ? RowPainting::translucentWhite(secondaryWhite) : Palette::color(Color::neutral));
    if (!layout.staleBadge.isEmpty()) {
        QColor fill = emphasised ? QColor(Qt::white) : Palette::color(Color::warning);
        // Copied before the alpha is lowered, so the text stays opaque on a capsule of the same
        // colour at 15 percent.
        const QColor text = fill;
        fill.setAlphaF(0.15f);
        RowPainting::paintCapsuleAt(painter, layout.staleBadge.left(), layout.nameLineCenter, staleText(),
            badgeFont(), text, fill, { 5, 1 });
    }
    if (gitStatus) {
        const QColor color = emphasised ? RowPainting::translucentWhite(secondaryWhite)
                                        : Palette::color(gitStatusColor(*gitStatus, stashCount));
        // Pen, brush and antialiasing are changed for the dot alone; restore() keeps them from
        // reaching what is painted next.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(
            layout.gitLine.left(), layout.gitLine.center().y() - dotSize / 2.0 + 0.5, dotSize, dotSize));
        painter.restore();
        // The label starts 6 + 5 = 11 pixels into the line, past the dot and its gap.
        RowPainting::paintText(painter, layout.gitLine.adjusted(dotSize + nameLineSpacing, 0, 0, 0),
            gitStatusLabel(*gitStatus, stashCount), gitFont(), color);
    }
    const QRect content = rect.adjusted(RowPainting::horizontalInset, 0, -RowPainting::horizontalInset, 0);
    SystemRow::paintBytes(painter, content, reclaimableBytes, emphasised);
}

std::optional<QString> ProjectRow::toolTip(const QRect& rect, const QPoint& position) const
{
    const Layout layout = layoutOf(*this, rect);
    if (layout.duplicateMark.adjusted(-2, -2, 2, 2).contains(position))
        return QStringLiteral("Duplicate clone. Same remote also at:\n")
            + duplicateClones.join(QLatin1Char('\n'));
    // An empty rectangle contains no point, so a row that is not stale gives no text here.
    if (layout.staleBadge.contains(position))
        return QCoreApplication::translate("ProjectRow", "No commits for over 6 months");
    return std::nullopt;
}

} // namespace mossgate
