#pragma once

#include "cleanup/TrashScope.h"
#include "widgets/RowStack.h"

#include "scan/CleanableItem.h"

#include <QDialog>

#include <optional>

class QPushButton;
class QScrollArea;

namespace mossgate {

class LineLabel;
class ScanSession;
class TintedButton;

// The review in front of every trash run: everything ticked within one scope (the items of the
// scanned projects, then the global caches), each with its symbol, path and size, the total, Cancel
// and "Move to Trash". Confirming runs the session's trash run for the scope and closes the sheet
// when the run has ended; closing the sheet earlier leaves the run going. The list and the total
// follow the session while the sheet is open. Presenters show it with open(): it is window-modal over
// its parent's window and deletes itself once closed.
class ConfirmTrashSheet : public QDialog {
    Q_OBJECT
public:
    // One line of the list.
    struct DoomedRow {
        QString id; // an item's UUID as text, or a cache's id (its path relative to the home folder)
        QString icon; // platform symbol name
        QString path;
        std::optional<qint64> size; // absent while not measured

        bool operator==(const DoomedRow&) const = default;
    };

    ConfirmTrashSheet(ScanSession& session, const TrashScope& scope, QWidget* parent);

    const TrashScope& scope() const { return m_scope; }

    // The list as the session has it now: the selected items of the scope in the session's order,
    // then the selected caches.
    QList<DoomedRow> rows() const;
    // What the list shows for an item: its path relative to the scanned folder when inside it.
    QString itemPath(const vellumtide::CleanableItem& item) const;

private:
    class RowView;

    void refresh();
    void confirm();

    ScanSession& m_session;
    const TrashScope m_scope;
    QScrollArea* m_scroll;
    RowStack* m_list;
    KeyedRows<QString, RowView> m_rows;
    LineLabel* m_total;
    TintedButton* m_confirm;
};

} // namespace mossgate
