/*
 * Lays out and paints one row of the review list: a fixed-height first line with symbol, path and
 * size, then the row's note wrapped underneath. sizeHint() gives the view the height and paint()
 * fills it, so both take fonts, paddings and note width from the helpers below. A change that
 * reaches only one of the two leaves notes cut off or followed by a gap.
 */
#include "cleanup/ConfirmTrashSheetDelegate.h"

#include "cleanup/ConfirmTrashSheetModel.h"
#include "widgets/Fonts.h"
#include "widgets/Palette.h"
#include "widgets/RowPainting.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

namespace mossgate {

namespace {
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 7;
constexpr int iconFrameWidth = 16;
constexpr int iconPoints = 13;
constexpr int minimumGap = 8;
constexpr int separatorHeight = 1;

QFont lineFont()
{
    return Fonts::monospaced(12);
}

QFont noteFont()
{
    return Fonts::system(11);
}

// Where a line's note goes: below its path, from the path's left edge to the line's right, within `width`.
int noteWidth(int width)
{
    // The two horizontal paddings, the icon frame and the gap come to 48, so a row 400 wide leaves
    // 352 for the note. The floor of 1 keeps the wrapping width positive in a very narrow view.
    return std::max(1, width - 2 * horizontalPadding - iconFrameWidth - minimumGap);
}

// The height of `note` wrapped within `width`: a note says why the line may hold the user's own files, so
// it shows whole, on as many lines as it needs.
int noteHeight(const QString& note, int width)
{
    if (note.isEmpty()) return 0;
    // The rectangle is so tall that only its width limits the wrapping. The padding added is the
    // space under the note; the space above it is already part of lineHeight().
    return QFontMetrics(noteFont())
               .boundingRect(QRect(0, 0, noteWidth(width), 100000), Qt::TextWordWrap, note)
               .height()
        + verticalPadding;
}

int rowWidth(const QStyleOptionViewItem& option)
{
    // The viewport's width leaves out a visible vertical scroll bar; the option's rectangle serves
    // only when no item view is given.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}
} // namespace

int ConfirmTrashSheetDelegate::lineHeight()
{
    return verticalPadding + std::max(QFontMetrics(lineFont()).height(), iconPoints) + verticalPadding;
}

QSize ConfirmTrashSheetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = rowWidth(option);
    return { width,
        lineHeight() + noteHeight(index.data(ConfirmTrashSheetModel::NoteRole).toString(), width) };
}

void ConfirmTrashSheetDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString note = index.data(ConfirmTrashSheetModel::NoteRole).toString();
    const QRect content
        = QRect(option.rect.left(), option.rect.top(), option.rect.width(), lineHeight())
              .adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const QString size = index.data(ConfirmTrashSheetModel::SizeTextRole).toString();
    const int sizeWidth = RowPainting::textWidth(lineFont(), size);
    const QRect icon(content.left(), content.top(), iconFrameWidth, content.height());
    // QRect::right() is left + width - 1, hence the + 1. In a row 400 wide starting at 0, with a
    // size text of 50, the size begins at 338 and the path runs from 36 for 294, ending 8 before
    // the size.
    const QRect sizeRect(content.right() + 1 - sizeWidth, content.top(), sizeWidth, content.height());
    const QRect path(icon.right() + 1 + minimumGap, content.top(),
        sizeRect.left() - minimumGap - (icon.right() + 1 + minimumGap), content.height());

    painter->save();
    RowPainting::paintSymbol(*painter, icon, index.data(ConfirmTrashSheetModel::IconRole).toString(),
        iconPoints, Palette::color(Color::textSecondary));
    painter->setFont(lineFont());
    painter->setPen(Palette::color(Color::textPrimary));
    painter->drawText(path, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(lineFont())
            .elidedText(index.data(ConfirmTrashSheetModel::PathRole).toString(), Qt::ElideMiddle, path.width()));
    painter->setPen(Palette::color(Color::textSecondary));
    painter->drawText(sizeRect, Qt::AlignRight | Qt::AlignVCenter, size);
    if (!note.isEmpty()) {
        painter->setFont(noteFont());
        painter->drawText(QRect(path.left(), content.bottom() + 1, noteWidth(option.rect.width()),
                              option.rect.bottom() + 1 - content.bottom() - 1),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, note);
    }
    // The separator covers the row's own bottom pixel, so sizeHint() adds no height for it.
    if (index.row() + 1 < index.model()->rowCount(index.parent()))
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom() + 1 - separatorHeight,
                              option.rect.width(), separatorHeight),
            Palette::color(Color::border));
    painter->restore();
}

} // namespace mossgate
