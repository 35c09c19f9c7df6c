#include "organize/MoveProjectMenu.h"

#include "widgets/MenuButton.h"

#include <QToolButton>

namespace mossgate {

MoveProjectMenu::MoveProjectMenu(OrganizeModel& organize, ScanSession& session,
    const vellumtide::Project& project, bool asContextSubmenu, QWidget* parent)
    : QWidget(parent)
    , m_organize(organize)
    , m_session(session)
    , m_project(project)
    , m_button(makeMenuButton(
          asContextSubmenu ? tr("Move to") : tr("Move"), QStringLiteral("folder.badge.plus"), this))
{
    setObjectName(QStringLiteral("MoveProjectMenu"));
    m_button->setObjectName(QStringLiteral("moveMenuButton"));
    m_button->setEnabled(false);
}

} // namespace mossgate
