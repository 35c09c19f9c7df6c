/*
 * Puts a button with a menu of two agents into a widget. Choosing one asks the launcher for a
 * session, and a command line it hands back goes to the alert.
 */
#include "agents/NewSessionMenu.h"

#include "agents/NoTerminalAlert.h"
#include "widgets/MenuButton.h"

#include <QMenu>
#include <QToolButton>

namespace mossgate {

using vellumtide::AgentKind;

NewSessionMenu::NewSessionMenu(const QString& folder, const QString& title,
    const std::optional<QString>& prompt, const AgentLauncher& launcher, QWidget* parent)
    : QWidget(parent)
    , m_button(makeMenuButton(title, QString(), this))
{
    setObjectName(QStringLiteral("newSessionMenu"));
    // Each action holds its own copy of folder and prompt but only a reference to the launcher,
    // which must outlive this menu.
    for (const AgentKind agent : { AgentKind::claudeCode, AgentKind::codex })
        m_button->menu()->addAction(
            vellumtide::displayName(agent), this, [this, &launcher, agent, folder, prompt] {
                NoTerminalAlert::showIfUnlaunched(this, launcher.newSession(agent, folder, prompt));
            });
}

} // namespace mossgate
