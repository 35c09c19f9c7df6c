#include "archive/ArchiveMenu.h"

#include "widgets/MenuButton.h"

#include <QToolButton>

namespace mossgate {

ArchiveMenu::ArchiveMenu(ScanSession& session, DestinationsStore& destinations,
    const vellumtide::Project& project, bool asContextSubmenu, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_destinations(destinations)
    , m_project(project)
    , m_button(makeMenuButton(
          asContextSubmenu ? tr("Archive to") : tr("Archive"), QStringLiteral("archivebox"), this))
{
    setObjectName(QStringLiteral("ArchiveMenu"));
    m_button->setObjectName(QStringLiteral("archiveMenuButton"));
    m_button->setEnabled(false);
}

} // namespace mossgate
