#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace mossgate {

class MenuBarContent;
class ScanSession;

// The drive symbol in the system tray with the menu of MenuBarContent, for the whole run. Where the desktop
// has no tray there is no extra, and nothing fails.
class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    MenuBarExtra(ScanSession& session, std::function<void()> openMainWindow, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // Whether the symbol is in the tray.
    bool isShown() const { return m_icon != nullptr; }

private:
    std::unique_ptr<MenuBarContent> m_menu;
    QSystemTrayIcon* m_icon = nullptr;
};

} // namespace mossgate
