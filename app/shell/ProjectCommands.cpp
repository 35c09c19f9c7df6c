/*
 * Keeps the Project menu's three entries in step with the selected project. refresh() stores what
 * the entries will act on, the path to reveal and the planned move, and the triggered actions use
 * those stored values. A change in Organize runs showMoveState() alone, which switches the move
 * entry on or off without planning again.
 */
#include "shell/ProjectCommands.h"

#include "cleanup/ScanSession.h"
#include "organize/OrganizeModel.h"
#include "organize/OrganizePaths.h"
#include "platform/WorkspaceOpener.h"

#include "base/PlatformWords.h"

namespace mossgate {

ProjectCommands::ProjectCommands(ScanSession& session, OrganizeModel& organize, WorkspaceOpener& opener,
    ArchiveEntry addArchiveTo, QWidget* parent)
    : QMenu(tr("Project"), parent)
    , m_session(session)
    , m_organize(organize)
    , m_addArchiveTo(std::move(addArchiveTo))
{
    setObjectName(QStringLiteral("projectCommands"));
    m_reveal = addAction(QStringLiteral("Show in ") + vellumtide::PlatformWords::fileManager());
    m_reveal->setObjectName(QStringLiteral("showInFileManagerAction"));
    m_reveal->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_R));
    connect(m_reveal, &QAction::triggered, this, [this, &opener] {
        if (m_revealPath) opener.reveal(*m_revealPath);
    });
    addSeparator();
    m_move = addAction(tr("Move to Projects Folder"));
    m_move->setObjectName(QStringLiteral("moveToProjectsFolderAction"));
    connect(m_move, &QAction::triggered, this, [this] {
        // Only hands the plan over; nothing is moved here.
        if (m_planned) m_organize.setPendingMove(m_planned);
    });

    connect(this, &QMenu::aboutToShow, this, &ProjectCommands::refresh);
    connect(&session, &ScanSession::selectionChanged, this, &ProjectCommands::refresh);
    connect(&session, &ScanSession::projectsChanged, this, &ProjectCommands::refresh);
    connect(&organize, &OrganizeModel::changed, this, &ProjectCommands::showMoveState);
    refresh();
}

void ProjectCommands::refresh()
{
    const std::optional<QUuid> id = m_session.selectedProjectID();
    const std::optional<vellumtide::Project> project = id ? m_session.project(*id) : std::nullopt;
    m_revealPath = project ? std::optional(project->url) : std::nullopt;
    m_reveal->setEnabled(project.has_value());
    // A project inside another one gets no plan, so its move entry keeps the general text and
    // stays disabled. With a plan, the text names the folder that will hold the project, not the
    // project's own destination.
    m_planned = project && !project->parentProjectID ? m_organize.destination(project->url) : std::nullopt;
    m_move->setText(m_planned ? tr("Move to ")
                + m_organize.displayPath(vellumtide::OrganizePaths::parentOf(m_planned->destination()))
                              : tr("Move to Projects Folder"));
    showMoveState();
    rebuildArchiveEntry();
}

void ProjectCommands::showMoveState()
{
    m_move->setEnabled(m_planned && !m_organize.isRunning());
}

// The entry's targets depend on the selection and on whether an archive runs, so it is made anew rather
// than kept in step; the old one goes on a later turn, as this may run while a submenu of it is open.
void ProjectCommands::rebuildArchiveEntry()
{
    if (m_archive) {
        removeAction(m_archive);
        // A submenu owns its menu action, so deleting the submenu removes both; an entry without a
        // submenu is deleted itself.
        if (QMenu* submenu = m_archive->menu())
            submenu->deleteLater();
        else
            m_archive->deleteLater();
    }
    if (m_addArchiveTo)
        m_addArchiveTo(this);
    else
        addAction(tr("Archive To"))->setEnabled(false);
    // The callback must append exactly one action, at the end: the last action is taken as the
    // entry here and removed by the next rebuild.
    m_archive = actions().constLast();
    m_archive->setObjectName(QStringLiteral("archiveToAction"));
}

} // namespace mossgate
