#pragma once

#include "archive/ArchivePlatform.h"

#include "scan/Project.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QMenu;
class QToolButton;

namespace mossgate {

class DestinationsStore;
class ScanSession;

// The menu that archives one project to a drive, a share or a server: "Archive" with its box symbol
// as the project page's button menu. Its entries are those of fill(); the page disables the whole
// menu while any archive runs.
class ArchiveMenu : public QWidget {
    Q_OBJECT
public:
    ArchiveMenu(ScanSession& session, DestinationsStore& destinations, const vellumtide::Project& project,
        bool asContextSubmenu, QWidget* parent = nullptr);

    QToolButton* button() const { return m_button; }
    // Where the entries look for volumes and ask for a folder; the system's own until set.
    void setPlatform(ArchivePlatform platform);

    // Makes `menu` list the archive targets of `project` each time it is about to show, read afresh:
    // every external volume ("Name", "Name (network)"; one whose folder did not answer within seconds as
    // a disabled "Name is not answering"), then the saved SMB shares that are not mounted
    // yet ("… (connect)") and the saved SSH servers ("… (SSH)"), then "Choose Folder…". While the
    // volumes are read, off the main thread, the menu holds only "Looking for drives…". Choosing an
    // entry hands the archive to the session. Any menu can be filled so: the page's button menu, a
    // project's context submenu, the Project menu's "Archive To". Returns the menu's helper that does
    // it; deleting it stops the filling.
    static QObject* fill(QMenu* menu, ScanSession& session, DestinationsStore& destinations,
        const vellumtide::Project& project, const ArchivePlatform& platform);

    // Adds the Project menu's "Archive To" to `menu` for the selected project: a filled submenu when
    // a top-level project is selected and no archive runs, else a disabled entry of that name.
    static void addArchiveTo(
        QMenu* menu, ScanSession& session, DestinationsStore& destinations, const ArchivePlatform& platform);

private:
    ScanSession& m_session;
    DestinationsStore& m_destinations;
    const vellumtide::Project m_project;
    QToolButton* m_button;
    QPointer<QObject> m_filler;
};

} // namespace mossgate
