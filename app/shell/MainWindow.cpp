#include "shell/MainWindow.h"

#include "shell/ContentView.h"

namespace mossgate {

MainWindow::MainWindow(AppModels& models, FolderChooser chooser, QWidget* parent)
    : QMainWindow(parent)
    , m_content(new ContentView(models, std::move(chooser), this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(tr("Mossgate Dadov"));
    m_content->setMinimumSize(980, 600);
    setCentralWidget(m_content);
    resize(1200, 760);
}

void MainWindow::bringForward()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

} // namespace mossgate
