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

#include "base/AppSupport.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

namespace mossgate {

namespace {

// What the earlier identity stored, and what the support folder held in its earlier place, is carried over
// before any model reads it. The user defaults are the real account's, so they are left alone when another
// home is given; the copies in progress are always the account's, so its own folder is carried over too.
QList<vellumtide::AppSupport::Migration> migrateStoredState()
{
    if (!homeOverride()) vellumtide::AppSupport::migrateDefaults();
    QList<vellumtide::AppSupport::Migration> migrations { vellumtide::AppSupport::migrateFolder(
        resolvedHomeDirectory()) };
    if (homeOverride()) migrations.append(vellumtide::AppSupport::migrateFolder(QDir::homePath()));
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
// shows less than the user has.
void VellumtideApp::tellAboutMigrations()
{
    for (const vellumtide::AppSupport::Migration& migration : m_migrations) {
        if (migration.notice) m_models->toasts().post(*migration.notice, ToastCenter::Toast::Style::info);
        if (!migration.failure) continue;
        auto* alert = new QMessageBox(QMessageBox::Warning, tr("Mossgate Dadov"),
            tr("Your data was not copied to its new folder"), QMessageBox::Ok, m_mainWindow.get());
        alert->setObjectName(QStringLiteral("supportFolderCopyFailed"));
        alert->setInformativeText(*migration.failure);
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
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void VellumtideApp::checkForUpdates()
{
    m_models->updater().checkForUpdates();
}

} // namespace mossgate
