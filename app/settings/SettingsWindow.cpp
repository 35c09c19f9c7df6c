/*
 * Puts the three settings tabs in one window of fixed width and passes each the models it works
 * on. Closing by Escape, by the shortcut or by the title bar ends in closeEvent, which stops the
 * login tests before the window goes away. The rules tab keeps references to the rules store and
 * the session, so these must outlive the window.
 */
#include "settings/SettingsWindow.h"

#include "settings/DestinationsSettingsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/RulesSettingsView.h"
#include "widgets/ColorBinding.h"
#include "widgets/Icons.h"

#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace mossgate {

SettingsWindow::SettingsWindow(
    Models models, OnboardingModel::AccessProbe probe, double testTimeout, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(tr("Settings"));
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    // The tabs are made without a parent; addTab takes ownership of them.
    m_tabs->addTab(new GeneralSettingsView(models.updater, std::move(probe)),
        Icons::icon(QStringLiteral("gearshape")), tr("General"));
    m_tabs->addTab(new RulesSettingsView(models.rules, models.session),
        Icons::icon(QStringLiteral("folder.badge.gearshape")), tr("Artifact Rules"));
    m_destinations = new DestinationsSettingsView(models.destinations, testTimeout);
    m_tabs->addTab(m_destinations, Icons::icon(QStringLiteral("externaldrive.connected.to.line.below")),
        tr("Destinations"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    setFixedWidth(620);
    setAutoFillBackground(true);
    ColorBinding::bind(this, QPalette::Window, Color::appBackground);
    // A plain QWidget, unlike a QDialog, does not close on Escape by itself. Qt::CTRL stands for
    // the Command key on macOS.
    for (const QKeySequence& keys : { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) })
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    // The window is kept for the next opening; a login test must not outlive what the user sees.
    m_destinations->stopTests();
    QWidget::closeEvent(event);
}

} // namespace mossgate
