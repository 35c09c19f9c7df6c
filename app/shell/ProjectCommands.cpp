#include "shell/ProjectCommands.h"

#include "cleanup/ScanSession.h"
#include "organize/OrganizeModel.h"
#include "organize/OrganizePaths.h"
#include "platform/WorkspaceOpener.h"

#include "base/PlatformWords.h"

namespace mossgate {

ProjectCommands::ProjectCommands(
    ScanSession& session, OrganizeModel& organize, WorkspaceOpener& opener, QWidget* parent)
    : QMenu(tr("Project"), parent)
    , m_session(session)
    , m_organize(organize)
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
        if (m_planned) m_organize.setPendingMove(m_planned);
    });
    // The archive menus are wired in by the archive feature.
    m_archive = addAction(tr("Archive To"));
    m_archive->setObjectName(QStringLiteral("archiveToAction"));
    m_archive->setEnabled(false);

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
    m_planned = project && !project->parentProjectID ? m_organize.destination(project->url) : std::nullopt;
    m_move->setText(m_planned ? tr("Move to ")
                + m_organize.displayPath(vellumtide::OrganizePaths::parentOf(m_planned->destination()))
                              : tr("Move to Projects Folder"));
    showMoveState();
}

void ProjectCommands::showMoveState()
{
    m_move->setEnabled(m_planned && !m_organize.isRunning());
}

} // namespace mossgate
