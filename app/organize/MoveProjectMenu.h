#pragma once

#include "scan/Project.h"

#include <QWidget>

class QMenu;
class QToolButton;

namespace mossgate {

class OrganizeModel;
class ScanSession;

// The menu that moves one project into the Organize projects folder: "Move to <folder>" as the current plan
// would place it, "Move to Another Folder" with the other group folders, and a way to the Organize page.
// Choosing a destination moves nothing: it leaves the planned entry in the model's `pendingMove`, which
// the pending-move alert asks about. The whole menu is disabled while Organize runs.
//
// As a widget it is the project page's "Move" button; `contextSubmenu` makes the "Move to" submenu of a
// project's context menu.
class MoveProjectMenu : public QWidget {
    Q_OBJECT
public:
    MoveProjectMenu(OrganizeModel& organize, ScanSession& session, const vellumtide::Project& project,
        bool asContextSubmenu, QWidget* parent = nullptr);

    QToolButton* button() const { return m_button; }

    // A "Move to" submenu for `project`, owned by `parent`.
    static QMenu* contextSubmenu(
        OrganizeModel& organize, ScanSession& session, const vellumtide::Project& project, QWidget* parent);

    // Puts the menu's entries into `menu`, planned afresh with the model's current settings.
    static void fill(QMenu* menu, OrganizeModel& organize, ScanSession& session, const QString& projectPath);

private:
    void showState();

    OrganizeModel& m_organize;
    QToolButton* m_button;
};

} // namespace mossgate
