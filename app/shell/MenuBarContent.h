#pragma once

#include <QMenu>

#include <functional>

class QAction;

namespace mossgate {

class ScanSession;

// The menu of the menu-bar extra: the reclaimable total once a folder is set, the global caches' total while
// it is above zero, "Open Mossgate Dadov", "Rescan" and "Quit". It follows the session while a scan runs.
class MenuBarContent : public QMenu {
    Q_OBJECT
public:
    // `openMainWindow` shows the main window and brings the application to the front.
    MenuBarContent(ScanSession& session, std::function<void()> openMainWindow, QWidget* parent = nullptr);

    QAction* reclaimableLine() const { return m_reclaimable; }
    QAction* cachesLine() const { return m_caches; }
    QAction* rescanAction() const { return m_rescan; }

    // Scans the folder again when one is set, and the global caches in any case.
    void rescan();

private:
    void refresh();

    ScanSession& m_session;
    QAction* m_reclaimable;
    QAction* m_caches;
    QAction* m_rescan;
};

} // namespace mossgate
