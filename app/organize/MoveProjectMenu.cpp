/*
 * Offers one project a new folder and leaves the choice as a pending move in the model, so nothing
 * on disk changes here. Both forms of the menu take their entries from fill(): the button each
 * time its menu opens, the context submenu once when it is made. A chosen action hands a planned
 * entry to setPendingMove(), or switches the session to the Organize page. The model's changed
 * signal only refreshes whether the button can be used.
 */
#include "organize/MoveProjectMenu.h"

#include "cleanup/ScanSession.h"
#include "organize/OrganizeModel.h"
#include "organize/OrganizePaths.h"
#include "widgets/MenuButton.h"

#include "base/NormalizedPath.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace mossgate {

using namespace vellumtide;

MoveProjectMenu::MoveProjectMenu(OrganizeModel& organize, ScanSession& session, const Project& project,
    bool asContextSubmenu, QWidget* parent)
    : QWidget(parent)
    , m_organize(organize)
    , m_button(makeMenuButton(
          asContextSubmenu ? tr("Move to") : tr("Move"), QStringLiteral("folder.badge.plus"), this))
{
    setObjectName(QStringLiteral("MoveProjectMenu"));
    m_button->setObjectName(QStringLiteral("moveMenuButton"));
    QMenu* menu = m_button->menu();
    menu->setObjectName(QStringLiteral("moveProjectMenu"));
    // Planned when it opens, so it follows the projects folder, the layout and the group choices.
    connect(menu, &QMenu::aboutToShow, this,
        [menu, &organize, &session, path = project.url] { fill(menu, organize, session, path); });
    connect(&organize, &OrganizeModel::changed, this, &MoveProjectMenu::showState);
    // The signal reports later changes only, so a run already under way must be read here once.
    showState();
}

QMenu* MoveProjectMenu::contextSubmenu(
    OrganizeModel& organize, ScanSession& session, const Project& project, QWidget* parent)
{
    auto* menu = new QMenu(tr("Move to"), parent);
    menu->setObjectName(QStringLiteral("moveProjectMenu"));
    // Filled and enabled once, with no signal connected: a submenu kept past the start or end of a
    // run would show the old state.
    fill(menu, organize, session, project.url);
    menu->setEnabled(!organize.isRunning());
    return menu;
}

void MoveProjectMenu::fill(
    QMenu* menu, OrganizeModel& organize, ScanSession& session, const QString& projectPath)
{
    menu->clear();
    // Actions live in the menu and can outlast the model, so they hold it weakly and do nothing
    // once it is gone.
    const QPointer<OrganizeModel> model = &organize;
    const QString root = organize.displayPath(organize.destinationRoot());
    if (const std::optional<OrganizeEntry> entry = organize.destination(projectPath)) {
        // A project in a tool's workspace moves with it, and the entry says so before it is chosen.
        const QString verb = entry->candidate.path == normalizedPath(projectPath)
            ? tr("Move to ")
            : tr("Move %1 to ").arg(entry->candidate.name());
        QAction* move = menu->addAction(
            verb + organize.displayPath(OrganizePaths::parentOf(entry->destination())), menu, [model, entry] {
                if (model) model->setPendingMove(entry);
            });
        move->setObjectName(QStringLiteral("moveToDefaultAction"));
        // In the flat layout destination() ignores the group, so other folders would lead to the
        // same place.
        if (organize.layout() != OrganizeLayout::flat) {
            QMenu* other = menu->addMenu(tr("Move to Another Folder"));
            other->setObjectName(QStringLiteral("moveToAnotherFolderMenu"));
            for (const QString& group : organize.existingGroups()) {
                if (entry->group == group) continue;
                other->addAction(root + u'/' + group, menu, [model, projectPath, group] {
                    // Planned at the click, unlike the default action, which hands over the entry
                    // planned when the menu was filled.
                    if (model) model->setPendingMove(model->destination(projectPath, group));
                });
            }
        }
    } else {
        menu->addAction(tr("Already in ") + root)->setEnabled(false);
    }
    menu->addSeparator();
    const QPointer<ScanSession> scan = &session;
    menu->addAction(tr("Change the Projects Folder in Organize…"), menu, [scan] {
        if (scan) scan->setSelection(SidebarSelection(SidebarSelection::Kind::organize));
    });
}

void MoveProjectMenu::showState()
{
    m_button->setEnabled(!m_organize.isRunning());
}

} // namespace mossgate
