#pragma once

#include "scan/Project.h"

#include <QWidget>

class QToolButton;

namespace mossgate {

class OrganizeModel;
class ScanSession;

// The menu that moves one project into the Organize projects folder: "Move" with its folder symbol as
// a button menu, "Move to" as a context submenu. Its entries come with the Organize pages; until then
// the button is there but disabled.
class MoveProjectMenu : public QWidget {
    Q_OBJECT
public:
    MoveProjectMenu(OrganizeModel& organize, ScanSession& session, const vellumtide::Project& project,
        bool asContextSubmenu, QWidget* parent = nullptr);

    QToolButton* button() const { return m_button; }

private:
    OrganizeModel& m_organize;
    ScanSession& m_session;
    const vellumtide::Project m_project;
    QToolButton* m_button;
};

} // namespace mossgate
