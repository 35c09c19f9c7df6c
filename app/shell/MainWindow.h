#pragma once

#include "platform/SystemWorkspaceOpener.h"
#include "services/FolderPicker.h"

#include <QMainWindow>

namespace mossgate {

class AppModels;
class ContentView;
class PendingMoveAlert;
class ProjectCommands;

// The application's one main window, "main": titled with the application's name, 1200 by 760 at first, never
// smaller than its content's 980 by 600. Closing it hides it; the models outlive it, so reopening it shows
// the same session. Its menu bar holds the "Project" menu; Organize's pending-move alert comes up over it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppModels& models, FolderChooser chooser, QWidget* parent = nullptr);

    ContentView* content() const { return m_content; }
    ProjectCommands* projectMenu() const { return m_projectMenu; }

    // Shows the window, or brings it to the front when it is open behind other windows.
    void bringForward();

private:
    SystemWorkspaceOpener m_opener;
    ContentView* m_content;
    ProjectCommands* m_projectMenu;
};

} // namespace mossgate
