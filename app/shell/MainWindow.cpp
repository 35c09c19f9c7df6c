/*
 * Puts the main window together: the content view, the Project menu, and two helpers that are made
 * here and left to their parent, the window. What it keeps up itself is the Project menu's
 * availability, which follows the archive and restore progress.
 */
#include "shell/MainWindow.h"

#include "archive/ArchiveCloseGuard.h"
#include "archive/ArchivesModel.h"
#include "cleanup/ScanSession.h"
#include "organize/PendingMoveAlert.h"
#include "shell/AppModels.h"
#include "shell/ContentView.h"
#include "shell/FeatureViews.h"
#include "shell/ProjectCommands.h"
#include "widgets/Icons.h"

#include <QMenuBar>

namespace mossgate {

// The menu's action keeps a reference to m_opener, so m_opener has to stay declared before
// m_projectMenu in the class.
MainWindow::MainWindow(AppModels& models, FolderChooser chooser, QWidget* parent)
    : QMainWindow(parent)
    , m_content(new ContentView(models, std::move(chooser), this))
    , m_projectMenu(new ProjectCommands(
          models.session(), models.organize(), m_opener,
          [&models](QMenu* menu) { FeatureViews::addArchiveTo(menu, models); }, this))
{
    Icons::lookUpAll();
    menuBar()->addMenu(m_projectMenu);
    new PendingMoveAlert(models.organize(), models.session(), this);
    new ArchiveCloseGuard(models.session(), models.archives(), this);
    // Nothing else is done to a project while one is archived or restored; the window's content is closed
    // to input too (MainSplitView).
    ScanSession& session = models.session();
    ArchivesModel& archives = models.archives();
    const auto offerProjectMenu = [this, &session, &archives] {
        // Checks both runs on either signal, so the end of an archive does not offer the menu
        // while a restore still runs.
        m_projectMenu->menuAction()->setEnabled(!session.archiveProgress() && !archives.restoreProgress());
    };
    connect(&session, &ScanSession::archiveProgressChanged, m_projectMenu, offerProjectMenu);
    connect(&archives, &ArchivesModel::restoreProgressChanged, m_projectMenu, offerProjectMenu);
    setObjectName(QStringLiteral("main"));
    setWindowTitle(tr("Mossgate Dadov"));
    m_content->setMinimumSize(980, 600);
    setCentralWidget(m_content);
    resize(1200, 760);
}

void MainWindow::bringForward()
{
    // show() would leave a minimised window minimised, while showNormal() would also undo a
    // maximised one, so each has its own case.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

} // namespace mossgate
