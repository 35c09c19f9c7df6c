#pragma once

#include "cleanup/ConfirmTrashSheetModel.h"
#include "cleanup/TrashScope.h"

#include "scan/CleanableItem.h"

#include "widgets/ConfirmSheetFrame.h"

class QLabel;
class QListView;

namespace mossgate {

class CardBackground;
class LineLabel;
class ScanSession;

// The review in front of every trash run: everything ticked within one scope (the items of the
// scanned projects, then the global caches), each with its symbol, path and size, the total, Cancel
// and "Move to Trash". A line that frees less than its size says so under its path, and where the sizes
// don't add up to the total a sentence names both. What no rebuild, download or clone gives back (an item
// held back with caution, one nothing could place) is listed apart under words that say so, each with its
// note. Confirming runs the session's trash run for the scope and closes the sheet when the run has ended;
// closing the sheet earlier leaves the run going. The list and the total follow the session while the sheet
// is open. The list is a view over a model, so ten thousand lines open as fast as ten. Presenters show it
// with open(): it is window-modal over its parent's window and deletes itself once closed.
class ConfirmTrashSheet : public ConfirmSheetFrame {
    Q_OBJECT
public:
    using DoomedRow = ConfirmTrashSheetRow;

    ConfirmTrashSheet(ScanSession& session, const TrashScope& scope, QWidget* parent);

    const TrashScope& scope() const { return m_scope; }

    // The lines as the session has them now: the selected items of the scope in the session's order, then
    // the selected caches; each list of the sheet shows those of its kind in this order.
    QList<DoomedRow> rows() const;
    // What the list shows for an item: its path relative to the scanned folder when inside it.
    QString itemPath(const vellumtide::CleanableItem& item) const;
    // The links from outside that lead into the listed items, which their removal leaves dangling, as one
    // sentence; empty when there are none.
    QString brokenLinks() const;

protected:
    // A list's lines with a note are as tall as the note needs at the list's width: known once laid out.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Where the sizes of `shown` add up to more or less than the total, the two figures and why, as one
    // sentence; empty when they agree.
    QString totalNote(const QList<DoomedRow>& shown) const;
    // Each list as tall as its lines, up to a bound; both shorter where the sheet would not fit its screen.
    void fitCards();
    void refreshConfirm();
    void confirm();

    ScanSession& m_session;
    const TrashScope m_scope;
    ConfirmTrashSheetModel* m_model;
    CardBackground* m_card;
    QListView* m_list;
    QLabel* m_apartExplanation;
    ConfirmTrashSheetModel* m_apartModel;
    CardBackground* m_apartCard;
    QLabel* m_links;
    QLabel* m_totalNote;
    LineLabel* m_total;
};

} // namespace mossgate
