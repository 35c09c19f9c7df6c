#pragma once

#include "organize/OrganizeEntry.h"

#include <QMenu>

#include <functional>
#include <optional>

class QAction;

namespace mossgate {

class OrganizeModel;
class ScanSession;
class WorkspaceOpener;

// The main window's "Project" menu, acting on the project selected in the sidebar: "Show in <file
// manager>" (Shift+Ctrl+R, Shift+Cmd+R on macOS), the move into the Organize projects folder, which
// leaves the planned entry in `pendingMove` for the pending-move alert, and "Archive To", which the
// archive feature appends (a disabled entry without it). The move entry is planned afresh, and "Archive
// To" built afresh, when the menu opens and when the selection changes.
class ProjectCommands : public QMenu {
    Q_OBJECT
public:
    // Appends the "Archive To" entry for the selected project to the menu it is given.
    using ArchiveEntry = std::function<void(QMenu*)>;

    ProjectCommands(ScanSession& session, OrganizeModel& organize, WorkspaceOpener& opener,
        ArchiveEntry addArchiveTo = {}, QWidget* parent = nullptr);

    QAction* showInFileManagerAction() const { return m_reveal; }
    QAction* moveAction() const { return m_move; }
    QAction* archiveAction() const { return m_archive; }

    // Reads the selected project and plans its move again.
    void refresh();

private:
    void showMoveState();
    void rebuildArchiveEntry();

    ScanSession& m_session;
    OrganizeModel& m_organize;
    ArchiveEntry m_addArchiveTo;
    QAction* m_reveal;
    QAction* m_move;
    QAction* m_archive = nullptr;
    std::optional<QString> m_revealPath;
    std::optional<vellumtide::OrganizeEntry> m_planned;
};

} // namespace mossgate
