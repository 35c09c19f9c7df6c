#pragma once

#include <QStyledItemDelegate>

namespace mossgate {

// Draws a line of the review sheet: the symbol, the path cut in the middle when too long, the size at the
// right edge, and a separator under every line but the last.
class ConfirmTrashSheetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Every line is this tall.
    static int lineHeight();
};

} // namespace mossgate
