/*
 * Paints a sidebar row in two steps: the style draws the item's background panel, then the
 * SystemRow or ProjectRow fetched from the model paints the content over it. The row kind read
 * from the index picks the path: a section is left to its header widget, and a project row answers
 * tooltip requests with the text of its own marks.
 */
#include "shell/SidebarDelegate.h"

#include "shell/ProjectRow.h"
#include "shell/SidebarModel.h"
#include "shell/SystemRow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace mossgate {

namespace {

constexpr int sectionHeight = 28;

SidebarModel::RowKind kindOf(const QModelIndex& index)
{
    return index.data(SidebarModel::RowKindRole).value<SidebarModel::RowKind>();
}

} // namespace

void SidebarDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const SidebarModel::RowKind kind = kindOf(index);
    if (kind == SidebarModel::RowKind::section) return;
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    // initStyleOption() fills in the row's title; it is cleared because the row's own paint()
    // draws the content.
    panel.text.clear();
    panel.icon = {};
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())
        ->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    // The selection keeps its fill when the window loses focus, so its text stays white to read on it.
    const bool emphasised = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    if (kind == SidebarModel::RowKind::page)
        index.data(SidebarModel::SystemRowRole).value<SystemRow>().paint(*painter, option.rect, emphasised);
    else
        index.data(SidebarModel::ProjectRowRole).value<ProjectRow>().paint(*painter, option.rect, emphasised);
    painter->restore();
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (kindOf(index) == SidebarModel::RowKind::section) return { 200, sectionHeight };
    return SystemRow::sizeHint();
}

bool SidebarDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || kindOf(index) != SidebarModel::RowKind::project)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The event's position and option.rect are both in viewport coordinates, so the row can tell
    // which mark lies under the pointer.
    const std::optional<QString> tip
        = index.data(SidebarModel::ProjectRowRole).value<ProjectRow>().toolTip(option.rect, event->pos());
    // Over a spot without a mark, a tip left from elsewhere is closed; both cases count as
    // handled.
    if (tip)
        QToolTip::showText(event->globalPos(), *tip, view->viewport());
    else
        QToolTip::hideText();
    return true;
}

} // namespace mossgate
