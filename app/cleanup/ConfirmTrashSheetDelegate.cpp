#include "cleanup/ConfirmTrashSheetDelegate.h"

#include "cleanup/ConfirmTrashSheetModel.h"
#include "widgets/Fonts.h"
#include "widgets/Palette.h"
#include "widgets/RowPainting.h"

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
} // namespace

int ConfirmTrashSheetDelegate::lineHeight()
{
    return verticalPadding + std::max(QFontMetrics(lineFont()).height(), iconPoints) + verticalPadding;
}

QSize ConfirmTrashSheetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return { option.rect.width(), lineHeight() };
}

void ConfirmTrashSheetDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect content = option.rect.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const QString size = index.data(ConfirmTrashSheetModel::SizeTextRole).toString();
    const int sizeWidth = RowPainting::textWidth(lineFont(), size);
    const QRect icon(content.left(), content.top(), iconFrameWidth, content.height());
    const QRect sizeRect(content.right() + 1 - sizeWidth, content.top(), sizeWidth, content.height());
    const QRect path(icon.right() + 1 + minimumGap, content.top(),
        sizeRect.left() - minimumGap - (icon.right() + 1 + minimumGap), content.height());

    painter->save();
    RowPainting::paintSymbol(*painter, icon, index.data(ConfirmTrashSheetModel::IconRole).toString(),
        iconPoints, Palette::color(Color::textSecondary));
    painter->setFont(lineFont());
    painter->setPen(Palette::color(Color::textPrimary));
    painter->drawText(path, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(lineFont()).elidedText(index.data().toString(), Qt::ElideMiddle, path.width()));
    painter->setPen(Palette::color(Color::textSecondary));
    painter->drawText(sizeRect, Qt::AlignRight | Qt::AlignVCenter, size);
    if (index.row() + 1 < index.model()->rowCount(index.parent()))
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom() + 1 - separatorHeight,
                              option.rect.width(), separatorHeight),
            Palette::color(Color::border));
    painter->restore();
}

} // namespace mossgate
