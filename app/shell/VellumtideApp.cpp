#include "shell/VellumtideApp.h"

#include "platform/CommandLine.h"
#include "services/HomeDirectory.h"
#include "services/ToastCenter.h"
#include "services/UpdaterModel.h"
#include "settings/SettingsWindow.h"
#include "shell/AppMover.h"
#include "shell/ContentView.h"
#include "shell/MainWindow.h"
#include "shell/MenuBarExtra.h"
#include "shell/SupportFolderNotices.h"
#include "widgets/WholeOnScreen.h"

#include "agents/AgentLocations.h"
#include "agents/ClaudeFolderLedger.h"
#include "archive/ArchiveCatalog.h"
#include "archive/CopiesInProgress.h"
#include "base/AppSupport.h"
#include "organize/OrganizeJournal.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

namespace mossgate {

namespace {

// The stores of the support folder that keep records a window may have added to while the earlier folder
// was not yet carried over: merged record by record, so that neither place's records are lost.
QList<vellumtide::AppSupport::MergedStore> mergedStores(const QString& home)
{
    using vellumtide::RecordMerge::Mode;
    const auto fileName = [](const QString& path) { return QFileInfo(path).fileName(); };
    return {
        { QLatin1String(vellumtide::ArchiveCatalog::fileName), QStringLiteral("archived projects"),
            [](const QString& other, const QString& file, Mode mode) {
                return vellumtide::ArchiveCatalog { file }.merge(other, mode);
            } },
        { fileName(vellumtide::OrganizeJournal::in(home).url), QStringLiteral("Organize runs"),
            [](const QString& other, const QString& file, Mode mode) {
                return vellumtide::OrganizeJournal { file }.merge(other, mode);
            } },
        { fileName(vellumtide::AgentLocations(home).claudeFolderLedger),
            QStringLiteral("records of moved history folders"),
            [](const QString& other, const QString& file, Mode mode) {
                return vellumtide::ClaudeFolderLedger { file }.merge(other, mode);
            } },
        { QLatin1String(vellumtide::CopiesInProgress::fileName),
            QStringLiteral("records of interrupted archives"),
            [](const QString& other, const QString& file, Mode mode) {
                return vellumtide::CopiesInProgress { file }.merge(other, mode);
            } },
    };
}

// What the earlier identity stored, and what the support folder held in its earlier place, is carried over
// before any model reads it. The user defaults are the real account's, so they are left alone when another
// home is given; the copies in progress are always the account's, so its own folder is carried over too.
QList<VellumtideApp::Migration> migrateStoredState()
{
    if (!homeOverride()) vellumtide::AppSupport::migrateDefaults();
    QStringList homes { resolvedHomeDirectory() };
    if (homeOverride()) homes.append(QDir::homePath());
    QList<VellumtideApp::Migration> migrations;
    for (const QString& home : homes)
        migrations.append({ home, vellumtide::AppSupport::migrateFolder(home, mergedStores(home)) });
    return migrations;
}

} // namespace

VellumtideApp::VellumtideApp(AppModels::Options options, FolderChooser chooser, QObject* parent)
    : QObject(parent)
    , m_migrations(migrateStoredState())
    , m_models(new AppModels(std::move(options), this))
    , m_mainWindow(std::make_unique<MainWindow>(*m_models, std::move(chooser)))
    , m_menuBarExtra(new MenuBarExtra(
          m_models->session(), [this] { openMainWindow(); }, this))
{
    installCommands();
    WholeOnScreen::fitEveryWindow(*this);
    // Without a tray, closing the main window leaves no way back to it, so it ends the application.
    QApplication::setQuitOnLastWindowClosed(!m_menuBarExtra->isShown());
    m_mainWindow->show();
    tellAboutMigrations();
    // Once launching has finished, the move to the Applications folder is offered or completed.
    QTimer::singleShot(0, this, [arguments = m_models->arguments()] { AppMover::run(arguments); });
}

VellumtideApp::~VellumtideApp() = default;

void VellumtideApp::installCommands()
{
    QMenuBar* bar = m_mainWindow->menuBar();
    // The application's menu comes first, before the window's own menus.
    auto* application = new QMenu(tr("Mossgate Dadov"), bar);
    bar->insertMenu(bar->actions().value(0), application);
    QAction* about = application->addAction(tr("About Mossgate Dadov"), this, [this] {
        QMessageBox::about(m_mainWindow.get(), tr("About Mossgate Dadov"),
            tr("Mossgate Dadov finds and reclaims the disk space that software development leaves behind."));
    });
    about->setMenuRole(QAction::AboutRole);

    UpdaterModel& updater = m_models->updater();
    QAction* check = application->addAction(tr("Check for Updates…"), this, &VellumtideApp::checkForUpdates);
    check->setObjectName(QStringLiteral("checkForUpdatesAction"));
    check->setMenuRole(QAction::ApplicationSpecificRole);
    check->setEnabled(updater.canCheckForUpdates());
    connect(&updater, &UpdaterModel::canCheckForUpdatesChanged, check, &QAction::setEnabled);

    application->addSeparator();
    QAction* settings = application->addAction(tr("Settings…"), this, &VellumtideApp::openSettings);
    settings->setMenuRole(QAction::PreferencesRole);
    settings->setShortcut(QKeySequence::Preferences);
    application->addSeparator();
    QAction* quit = application->addAction(tr("Quit Mossgate Dadov"), qApp, &QCoreApplication::quit);
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcut(QKeySequence::Quit);
}

// A copy that failed stays on screen until it is read: until the next start finishes it, the window
// shows less than the user has. A finished copy is said until the user dismisses it, where the window's
// content shows it.
void VellumtideApp::tellAboutMigrations()
{
    for (const Migration& migration : m_migrations) {
        if (migration.outcome.notice)
            m_models->supportFolderNotices().post({ migration.home, *migration.outcome.notice });
        if (!migration.outcome.failure) continue;
        auto* alert = new QMessageBox(QMessageBox::Warning, tr("Mossgate Dadov"),
            tr("Your data was not copied to its new folder"), QMessageBox::Ok, m_mainWindow.get());
        alert->setObjectName(QStringLiteral("supportFolderCopyFailed"));
        alert->setInformativeText(*migration.outcome.failure);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    }
}

void VellumtideApp::openMainWindow()
{
    m_mainWindow->bringForward();
}

void VellumtideApp::takeLaterStart(const QStringList& arguments, const QString& workingDirectory)
{
    openMainWindow();
    if (const std::optional<QString> root
        = CommandLine::argumentValue(QStringLiteral("--scan-root"), arguments))
        m_mainWindow->content()->scanFolder(QDir(workingDirectory).absoluteFilePath(*root));
}

void VellumtideApp::openSettings()
{
    if (!m_settings)
        m_settings = std::make_unique<SettingsWindow>(SettingsWindow::Models { m_models->updater(),
            m_models->rulesStore(), m_models->session(), m_models->destinationsStore() });
    WholeOnScreen::showOver(*m_settings, *m_mainWindow);
}

void VellumtideApp::checkForUpdates()
{
    m_models->updater().checkForUpdates();
}

} // namespace mossgate
