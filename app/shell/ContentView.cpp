/*
 * Switches the main window between three screens that are built once and kept in a stack. The
 * choice is derived afresh from the session's root folder and the onboarding's state whenever
 * either reports a change, so no separate record of the current screen can go stale. A folder
 * picked by hand and one from the command line pass the same refusal check before a scan starts,
 * but only the first reports a refusal.
 */
#include "shell/ContentView.h"

#include "onboarding/OnboardingModel.h"
#include "platform/CommandLine.h"
#include "shell/AppModels.h"
#include "shell/FeatureViews.h"
#include "shell/MainSplitView.h"
#include "shell/WelcomeView.h"
#include "widgets/AppAppearance.h"
#include "widgets/Palette.h"
#include "widgets/StateAlert.h"

#include "base/UserDefaults.h"

#include <QDir>
#include <QPainter>
#include <QShowEvent>
#include <QStackedLayout>

namespace mossgate {

ContentView::ContentView(AppModels& models, FolderChooser chooser, QWidget* parent)
    : QWidget(parent)
    , m_models(models)
    , m_chooser(std::move(chooser))
    , m_screens(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("ContentView"));
    // The content reads every lazily made model before any view runs, so that the custom rules are in force
    // before the first scan starts.
    models.rulesStore();
    models.destinationsStore();
    models.updater();
    OnboardingModel& onboarding = models.onboarding();

    // The welcome screen and the split view share this callback, so a folder chosen in either
    // takes the same path through the refusal alert.
    const auto onPick = [this] { pickFolder(); };
    m_welcome = new WelcomeView(onPick, this);
    m_onboarding = FeatureViews::onboarding(models, this);
    m_split = new MainSplitView(models, onPick, this);
    for (QWidget* screen : { static_cast<QWidget*>(m_welcome), m_onboarding, static_cast<QWidget*>(m_split) })
        m_screens->addWidget(screen);
    m_cannotScan = new StateAlert(this, QStringLiteral("cannotScanAlert"), tr("Cannot scan this folder"),
        [this] { setPickError(std::nullopt); });

    connect(&models.session(), &ScanSession::rootURLChanged, this, &ContentView::chooseScreen);
    connect(&onboarding, &OnboardingModel::isActiveChanged, this, &ContentView::chooseScreen);
    // The signals report only changes, so the first screen has to be chosen by hand.
    chooseScreen();
}

QWidget* ContentView::currentScreen() const
{
    return m_screens->currentWidget();
}

void ContentView::chooseScreen()
{
    // A root folder wins even while the onboarding is active.
    if (m_models.session().rootURL())
        m_screens->setCurrentWidget(m_split);
    else if (m_models.onboarding().isActive())
        m_screens->setCurrentWidget(m_onboarding);
    else
        m_screens->setCurrentWidget(m_welcome);
}

void ContentView::pickFolder()
{
    // No folder means the chooser was left without a choice, and everything stays as it is.
    if (const std::optional<QString> folder = m_chooser(window())) scanFolder(*folder);
}

void ContentView::scanFolder(const QString& folder)
{
    if (const std::optional<QString> refusal = scanRootRefusal(folder)) {
        setPickError(refusal);
        return;
    }
    m_models.session().startScan(folder);
}

void ContentView::setPickError(const std::optional<QString>& error)
{
    m_pickError = error;
    m_cannotScan->present(error);
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; those apply nothing again.
    if (!event->spontaneous()) applyAppearance();
}

void ContentView::applyAppearance()
{
    mossgate::applyAppearance(storedAppearance(*vellumtide::UserDefaults::standard()));
    applyScanRootArgument();
}

void ContentView::applyScanRootArgument()
{
    // Keeps a later showing of the window from replacing the folder already in use.
    if (m_models.session().rootURL()) return;
    const std::optional<QString> root
        = CommandLine::argumentValue(QStringLiteral("--scan-root"), m_models.arguments());
    if (!root) return;
    // A relative path counts from the working directory: "work" started in "/Users/me" becomes
    // "/Users/me/work"; an absolute path stays as it is.
    const QString folder = QDir::current().absoluteFilePath(*root);
    if (!scanRootRefusal(folder)) m_models.session().startScan(folder);
}

void ContentView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::color(Color::appBackground));
}

} // namespace mossgate
