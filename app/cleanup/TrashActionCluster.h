#pragma once

#include "cleanup/TrashScope.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace mossgate {

class ConfirmTrashSheet;
class LineLabel;
class ScanSession;
class TintedButton;

// The right-aligned summary of what is ticked within one scope ("Nothing selected", or "Selected" and
// the bytes) over the red button that opens the review sheet for that scope. The button moves nothing
// itself; it is disabled while nothing is ticked in the scope or while any trash run is going.
class TrashActionCluster : public QWidget {
    Q_OBJECT
public:
    TrashActionCluster(ScanSession& session, const TrashScope& scope, QWidget* parent = nullptr);

    // "Move to Trash" for nothing, then "Move 1 item to Trash", "Move 12 items to Trash".
    static QString buttonLabel(qsizetype count);

    // The review sheet while it is open.
    ConfirmTrashSheet* confirmSheet() const;

private:
    void refresh();
    void openSheet();

    ScanSession& m_session;
    const TrashScope m_scope;
    QStackedWidget* m_summary;
    LineLabel* m_bytes;
    TintedButton* m_button;
    QPointer<ConfirmTrashSheet> m_sheet;
};

} // namespace mossgate
