#pragma once

#include "organize/OrganizeEntry.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QMessageBox;
class QWidget;

namespace mossgate {

class OrganizeModel;
class ScanSession;
class StateAlert;

// The two alerts of Organize that come up over whatever page the main window shows: the confirmation of
// the single move waiting in `pendingMove` (its "Move" hands the entry to the model), and "Could not move
// the project" with the model's failures while the Organize page, which shows them itself, is not on
// screen. The main window applies it once.
class PendingMoveAlert : public QObject {
    Q_OBJECT
public:
    PendingMoveAlert(OrganizeModel& organize, ScanSession& session, QWidget* window);

    // "Move app?" ("Move project?" without an entry) and its message.
    static QString title(const std::optional<vellumtide::OrganizeEntry>& entry);
    static QString message(const OrganizeModel& organize, const vellumtide::OrganizeEntry& entry);

private:
    void showPendingMove();
    void showFailures();

    OrganizeModel& m_organize;
    ScanSession& m_session;
    QWidget* m_window;
    QPointer<QMessageBox> m_confirm;
    std::optional<vellumtide::OrganizeEntry> m_presented;
    StateAlert* m_failures;
};

} // namespace mossgate
