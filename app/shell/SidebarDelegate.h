#pragma once

#include <QStyledItemDelegate>

namespace mossgate {

// Draws the sidebar's rows: page rows as SystemRow, project rows as ProjectRow, over the list's own selection
// highlight; a selected row is emphasised only while its window is active. Section rows carry a header widget
// and draw nothing here.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
};

} // namespace mossgate
