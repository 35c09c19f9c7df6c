/*
 * Builds a top-level window, separate even when it has a parent, whose layout holds one tab
 * widget, empty here and reached through tabs().
 */
#include "shell/SettingsWindow.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace mossgate {

SettingsWindow::SettingsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(tr("Settings"));
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    resize(560, 420);
}

} // namespace mossgate
