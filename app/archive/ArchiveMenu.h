#pragma once

#include "scan/Project.h"

#include <QWidget>

class QToolButton;

namespace mossgate {

class DestinationsStore;
class ScanSession;

// The menu that archives one project to a drive, a share or a server: "Archive" with its box symbol
// as a button menu, "Archive to" as a context submenu. Its entries come with the Archive pages; until
// then the button is there but disabled. The project page disables the whole menu while any archive
// runs.
class ArchiveMenu : public QWidget {
    Q_OBJECT
public:
    ArchiveMenu(ScanSession& session, DestinationsStore& destinations, const vellumtide::Project& project,
        bool asContextSubmenu, QWidget* parent = nullptr);

    QToolButton* button() const { return m_button; }

private:
    ScanSession& m_session;
    DestinationsStore& m_destinations;
    const vellumtide::Project m_project;
    QToolButton* m_button;
};

} // namespace mossgate
