#pragma once

#include "services/FolderPicker.h"
#include "shell/AppModels.h"

#include "base/AppSupport.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

namespace mossgate {

class MainWindow;
class MenuBarExtra;
class SettingsWindow;

// The application: at start it carries over the stored state of the earlier identity, creates every model and
// wires them (AppModels), then declares the scenes: the main window with its commands, the Settings window
// and the menu-bar extra. It owns all of them for the life of the process.
class VellumtideApp : public QObject {
    Q_OBJECT
public:
    // What carrying the support folder of one home over came to at this start.
    struct Migration {
        QString home;
        vellumtide::AppSupport::Migration outcome;
    };

    explicit VellumtideApp(
        AppModels::Options options, FolderChooser chooser = chooseProjectsFolder, QObject* parent = nullptr);
    ~VellumtideApp() override;

    AppModels& models() const { return *m_models; }
    MainWindow& mainWindow() const { return *m_mainWindow; }
    // Absent until Settings is first opened.
    SettingsWindow* settingsWindow() const { return m_settings.get(); }

    // Shows the main window again, or brings it to the front: the same session and results.
    void openMainWindow();
    // What a later start of the program asked (its command line, the program's name first, and the
    // folder it was started in): the main window comes to the front and scans its "--scan-root".
    void takeLaterStart(const QStringList& arguments, const QString& workingDirectory);
    void openSettings();
    void checkForUpdates();

private:
    void installCommands();
    // Says what carrying the support folder over came to: a failure in an alert, a finished copy in the
    // notice that stays until it is dismissed.
    void tellAboutMigrations();

    QList<Migration> m_migrations; // made before the models read the folder
    AppModels* m_models;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<SettingsWindow> m_settings;
    MenuBarExtra* m_menuBarExtra;
};

} // namespace mossgate
