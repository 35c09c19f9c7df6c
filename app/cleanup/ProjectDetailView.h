#pragma once

#include "cleanup/ItemRow.h"
#include "widgets/RowStack.h"

#include "scan/CleanableItem.h"
#include "scan/Project.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace mossgate {

class AgentsCard;
class AgentsModel;
class ArchiveMenu;
class DestinationsStore;
class GitLine;
class MoveProjectMenu;
class OrganizeModel;
class ScanSession;
class TrashActionCluster;
class UnsyncedWorkCard;

// The page of one scanned project: its name, folder and git line, the buttons that open it in other
// applications, the Move and Archive menus (top-level projects only), the project's trash cluster,
// the card of unsynced work when there is some, the agent-history card and the project's items, each
// with a checkbox bound to the session's selection, largest first. Everything is read from the
// session and follows its changes; rows are kept and moved, never rebuilt, as sizes arrive.
class ProjectDetailView : public QWidget {
    Q_OBJECT
public:
    ProjectDetailView(ScanSession& session, AgentsModel& agents, OrganizeModel& organize,
        DestinationsStore& destinations, const vellumtide::Project& project, QWidget* parent = nullptr);

    const vellumtide::Project& project() const { return m_project; }

    // The project's items largest first; equal sizes keep the classification order and unmeasured
    // items come last.
    QList<vellumtide::CleanableItem> displayOrder() const;
    // The item rows in display order.
    QList<ItemRow*> itemRows() const;

    GitLine* gitLine() const { return m_gitLine; }
    TrashActionCluster* trashCluster() const { return m_cluster; }
    // Absent for a project nested in another one.
    MoveProjectMenu* moveMenu() const { return m_moveMenu; }
    ArchiveMenu* archiveMenu() const { return m_archiveMenu; }
    // Present while the git state is one of unsynced work.
    UnsyncedWorkCard* unsyncedCard() const;

private:
    QWidget* makeHeader(OrganizeModel& organize, DestinationsStore& destinations);
    QHBoxLayout* makeOpenButtons();
    void showGit();
    void showItems();
    void showTicks();
    void showArchiveState();

    ScanSession& m_session;
    const vellumtide::Project m_project;
    QWidget* m_header = nullptr;
    GitLine* m_gitLine = nullptr;
    TrashActionCluster* m_cluster = nullptr;
    MoveProjectMenu* m_moveMenu = nullptr;
    ArchiveMenu* m_archiveMenu = nullptr;
    QPointer<UnsyncedWorkCard> m_unsynced;
    QVBoxLayout* m_page = nullptr;
    QWidget* m_empty = nullptr;
    RowStack* m_list = nullptr;
    KeyedRows<QUuid, ItemRow> m_rows;
};

} // namespace mossgate
