/*
 * Puts the menu in the system tray, if there is one.
 */
#include "shell/MenuBarExtra.h"

#include "shell/MenuBarContent.h"
#include "widgets/Icons.h"

#include <QCursor>
#include <QSystemTrayIcon>

namespace mossgate {

MenuBarExtra::MenuBarExtra(ScanSession& session, std::function<void()> openMainWindow, QObject* parent)
    : QObject(parent)
{
    // Leaves the menu and the icon null, which isShown() reports as false.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    m_menu = std::make_unique<MenuBarContent>(session, std::move(openMainWindow));
    m_icon = new QSystemTrayIcon(Icons::icon(QStringLiteral("internaldrive")), this);
    // The icon does not take ownership of the menu, so m_menu has to keep it alive.
    m_icon->setContextMenu(m_menu.get());
    // A plain click opens the menu too, as a menu-bar item does.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) m_menu->popup(QCursor::pos());
    });
    m_icon->show();
}

// Defined here because deleting MenuBarContent needs its full type.
MenuBarExtra::~MenuBarExtra() = default;

} // namespace mossgate
