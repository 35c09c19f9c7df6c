/*
 * Builds the onboarding card and keeps it in line with the model. Buttons and the Return key
 * change the model, whose stepChanged and accessChanged signals lead back to showStep() and
 * showAccess(); these alone choose the page, the step mark, the pill's look and the visible
 * buttons. A timer probes access while the access page is on screen, so a grant made in the
 * system's settings appears without a click. The constructor must build the card and the step
 * indicator before its first showStep(), which uses the widgets of both.
 */
#include "onboarding/OnboardingView.h"

#include "onboarding/IconTile.h"
#include "onboarding/StatusPill.h"
#include "onboarding/StepIndicator.h"
#include "services/UpdaterModel.h"
#include "widgets/CardBackground.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/TintedButton.h"
#include "widgets/WrappingText.h"

#include "base/PlatformWords.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace mossgate {

namespace {

using Step = OnboardingModel::Step;
using vellumtide::FullDiskAccess::Status;

// The page builders below are free functions with no class's tr() to call, so this one looks their
// texts up in the "OnboardingView" context.
QString tr(const char* text)
{
    return QCoreApplication::translate("OnboardingView", text);
}

// The system's name at the start of a sentence.
QString systemAsSubject()
{
    QString name = vellumtide::PlatformWords::operatingSystem();
    // Only a leading article gets a capital: "the system" becomes "The system", while a name like
    // macOS keeps its small first letter.
    if (name.startsWith(QStringLiteral("the "))) name[0] = name[0].toUpper();
    return name;
}

// The widget has no parent by default, and the caller passes it on by adding it to a layout.
// Margins are cleared because nested columns would otherwise add up the style's default margins.
QWidget* column(int spacing, QWidget* parent = nullptr)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

QLabel* body(const QString& text)
{
    return wrappingText(text, Fonts::system(13), Color::textSecondary);
}

QWidget* pageTitle(const QString& text)
{
    return new LineLabel(text, Fonts::system(20, QFont::Bold), Color::textPrimary);
}

QWidget* featureRow(const char* symbol, const QString& title, const QString& text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // Aligned to the top, the tile stays beside the title when the text next to it wraps onto more
    // lines.
    layout->addWidget(new IconTile(QLatin1String(symbol), 32, 14, 8), 0, Qt::AlignTop);
    QWidget* words = column(3);
    words->layout()->addWidget(new LineLabel(title, Fonts::system(13, QFont::DemiBold), Color::textPrimary));
    words->layout()->addWidget(body(text));
    layout->addWidget(words, 1);
    return row;
}

QWidget* introPage()
{
    QWidget* page = column(22);
    page->setObjectName(QStringLiteral("introPage"));
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("applicationIcon"));
    icon->setPixmap(Icons::application().pixmap(64, 64));
    header->addWidget(icon);
    QWidget* words = column(4);
    words->layout()->addWidget(pageTitle(tr("Welcome to Mossgate Dadov")));
    words->layout()->addWidget(
        body(tr("Reclaim the disk space your coding agents and developer tools leave behind.")));
    header->addWidget(words, 1);
    // column() installs a QVBoxLayout, but layout() returns the base type, which has neither
    // addLayout() nor addStretch(); hence the cast.
    static_cast<QVBoxLayout*>(page->layout())->addLayout(header);
    QWidget* features = column(16);
    // Xcode's simulators exist only on macOS.
    features->layout()->addWidget(featureRow("magnifyingglass", tr("Finds what can go"),
        vellumtide::PlatformWords::thisPlatform == vellumtide::PlatformWords::Platform::macOS
            ? tr(
                "Dependencies, build output, caches, simulators, Docker images and AI models, largest first.")
            : tr("Dependencies, build output, caches, Docker images and AI models, largest first.")));
    features->layout()->addWidget(featureRow("checkmark.shield", tr("Checks git first"),
        tr("A whole project is only offered when every change is committed and pushed.")));
    features->layout()->addWidget(featureRow("arrow.uturn.backward", tr("Uses the Trash"),
        tr("Files go to the Trash, so you can put them back. Anything that cannot go there asks first.")));
    page->layout()->addWidget(features);
    // The stretch takes up the height left over, so the rows stay together at the top of the page.
    static_cast<QVBoxLayout*>(page->layout())->addStretch();
    return page;
}

QWidget* boxed(QLayout* content)
{
    auto* box = new CardBackground(Color::surfaceSecondary);
    box->setContentsMargins(14, 14, 14, 14);
    // Widgets added to a layout that has no owner yet get their parent only here, when the box
    // takes the layout over.
    box->setLayout(content);
    return box;
}

QWidget* instructionRow(int number, const QString& text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* mark = new LineLabel(QString::number(number), Fonts::system(11, QFont::Bold), Color::accent);
    mark->setAlignment(Qt::AlignCenter);
    // A fixed width lets the text of each row start at the same place: 18 for the number plus 10
    // of spacing puts it at 28.
    mark->setFixedSize(18, 18);
    layout->addWidget(mark, 0, Qt::AlignTop);
    layout->addWidget(wrappingText(text, Fonts::system(12), Color::textPrimary), 1);
    return row;
}

QWidget* updatesPage(UpdaterModel& updater)
{
    QWidget* page = column(18);
    page->setObjectName(QStringLiteral("updatesPage"));
    page->layout()->addWidget(new IconTile(QStringLiteral("arrow.down.circle"), 44, 20, std::nullopt));
    QWidget* words = column(6);
    words->layout()->addWidget(pageTitle(tr("Stay up to date")));
    words->layout()->addWidget(body(tr("Mossgate Dadov can look for a new version once a day and asks before "
                                       "installing it. Only the app's version is sent, never anything about "
                                       "your files.")));
    page->layout()->addWidget(words);

    auto* setting = new QHBoxLayout;
    setting->setContentsMargins(0, 0, 0, 0);
    setting->setSpacing(12);
    QWidget* labels = column(3);
    labels->layout()->addWidget(new LineLabel(
        tr("Check for updates automatically"), Fonts::system(13, QFont::Medium), Color::textPrimary));
    labels->layout()->addWidget(
        new LineLabel(tr("You can change this later in Settings."), Fonts::system(11), Color::textSecondary));
    setting->addWidget(labels, 1);
    auto* toggle = new QCheckBox;
    toggle->setObjectName(QStringLiteral("automaticUpdatesToggle"));
    toggle->setAccessibleName(tr("Check for updates automatically"));
    // Set before the connections are made, so showing the stored choice does not write it back to
    // the updater.
    toggle->setChecked(updater.automaticallyChecks());
    // The two connections keep box and updater equal in both directions. They do not run in a
    // circle, because setChecked() with the state already shown emits no toggled().
    QObject::connect(toggle, &QCheckBox::toggled, &updater, &UpdaterModel::setAutomaticallyChecks);
    QObject::connect(&updater, &UpdaterModel::automaticallyChecksChanged, toggle, &QCheckBox::setChecked);
    setting->addWidget(toggle);
    page->layout()->addWidget(boxed(setting));
    static_cast<QVBoxLayout*>(page->layout())->addStretch();
    return page;
}

QAbstractButton* primary(const QString& text, const QString& name)
{
    auto* button = new TintedButton(text, Color::accent, Fonts::system(13, QFont::DemiBold));
    button->setObjectName(name);
    return button;
}

} // namespace

OnboardingView::OnboardingView(OnboardingModel& onboarding, UpdaterModel& updater, QWidget* parent,
    std::chrono::milliseconds pollInterval)
    : QWidget(parent)
    , m_onboarding(onboarding)
    , m_updater(updater)
{
    setObjectName(QStringLiteral("OnboardingView"));
    // The view has to accept focus itself, because showEvent() gives it the focus so that Return
    // arrives in keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    m_poll = new QTimer(this);
    m_poll->setObjectName(QStringLiteral("accessPoll"));
    m_poll->setInterval(pollInterval);
    // The timer calls the model directly, and the view hears of a probe only when its result
    // differs from the last one. The timer is not started here but in watchAccess().
    connect(m_poll, &QTimer::timeout, &onboarding, &OnboardingModel::refreshAccess);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(22);
    layout->addStretch();
    layout->addWidget(card(), 0, Qt::AlignHCenter);
    // The number of marks is fixed here. That holds because steps() depends on two flags which the
    // model sets in its constructor and does not change afterwards.
    m_stepIndicator = new StepIndicator(static_cast<int>(onboarding.steps().size()), this);
    // A single page has no steps to mark.
    m_stepIndicator->setVisible(onboarding.steps().size() > 1);
    layout->addWidget(m_stepIndicator, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(&onboarding, &OnboardingModel::stepChanged, this, &OnboardingView::showStep);
    connect(&onboarding, &OnboardingModel::accessChanged, this, &OnboardingView::showAccess);
    showStep();
}

QWidget* OnboardingView::card()
{
    auto* card = new CardBackground(Color::surface);
    card->setObjectName(QStringLiteral("onboardingCard"));
    card->setFixedWidth(540);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* pages = new QWidget;
    pages->setMinimumHeight(292);
    m_pages = new QStackedLayout(pages);
    // The pages must be added in the order of the Step values, since showStep() uses the value as
    // the page index. All three are built even when a step is passed over, so that updates stays
    // at index 2.
    m_pages->addWidget(introPage());
    m_pages->addWidget(fullDiskAccessPage());
    m_pages->addWidget(updatesPage(m_updater));
    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(32, 32, 32, 32);
    padded->addWidget(pages);
    layout->addLayout(padded);
    auto* divider = new CardBackground(Color::border);
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    layout->addWidget(footer());
    return card;
}

QWidget* OnboardingView::fullDiskAccessPage()
{
    QWidget* page = column(18);
    page->setObjectName(QStringLiteral("fullDiskAccessPage"));
    page->layout()->addWidget(new IconTile(QStringLiteral("lock.open"), 44, 20, std::nullopt));
    QWidget* words = column(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(pageTitle(tr("Allow Full Disk Access")));
    titleRow->addStretch();
    // Empty and neutral until the first showAccess() gives it a word and a colour.
    m_pillText = new LineLabel({}, Fonts::system(11, QFont::DemiBold), Color::neutral);
    m_pillText->setObjectName(QStringLiteral("accessPillText"));
    m_pill = new StatusPill(m_pillText);
    m_pill->setObjectName(QStringLiteral("accessPill"));
    titleRow->addWidget(m_pill);
    static_cast<QVBoxLayout*>(words->layout())->addLayout(titleRow);
    // The name is filled in after the lookup, so the text to translate is the same on each system.
    words->layout()->addWidget(
        body(tr("%1 keeps some folders private, like the data other apps store in your "
                "Library. With access, Mossgate Dadov can measure them and find what "
                "removed apps left behind. Without it, those folders are skipped.")
                 .arg(systemAsSubject())));
    page->layout()->addWidget(words);

    auto* steps = new QVBoxLayout;
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(10);
    steps->addWidget(instructionRow(1, tr("Click Open System Settings below.")));
    steps->addWidget(instructionRow(2,
        tr("Turn on Mossgate Dadov in the list. If it is missing, click + and choose it in Applications.")));
    steps->addWidget(instructionRow(3,
        tr("If %1 offers to quit and reopen the app, accept. You will come back to this step.")
            .arg(vellumtide::PlatformWords::operatingSystem())));
    QWidget* instructions = boxed(steps);
    instructions->setObjectName(QStringLiteral("accessInstructions"));
    // They lead to a pane this platform does not have.
    instructions->setVisible(OnboardingModel::canOpenFullDiskAccessSettings());
    page->layout()->addWidget(instructions);
    static_cast<QVBoxLayout*>(page->layout())->addStretch();
    return page;
}

// Creates the buttons of all pages at once; showAccess() later decides which can be seen. A hidden
// widget takes no room in the layout, so those that remain close up at the right, with Back alone
// at the left of the stretch.
QWidget* OnboardingView::footer()
{
    auto* footer = new QWidget;
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(32, 16, 32, 16);
    auto* back = new QPushButton(tr("Back"));
    back->setObjectName(QStringLiteral("backButton"));
    back->setFlat(true);
    ColorBinding::bind(back, QPalette::ButtonText, Color::textSecondary);
    m_back = back;
    auto* skip = new QPushButton(tr("Skip for Now"));
    skip->setObjectName(QStringLiteral("skipButton"));
    m_skip = skip;
    m_continue = primary(tr("Continue"), QStringLiteral("continueButton"));
    m_openSettings = primary(tr("Open System Settings"), QStringLiteral("openSystemSettingsButton"));
    m_start = primary(tr("Start"), QStringLiteral("startButton"));
    layout->addWidget(m_back);
    layout->addStretch();
    for (QAbstractButton* button : { m_skip, m_openSettings, m_continue, m_start })
        layout->addWidget(button);

    connect(m_back, &QAbstractButton::clicked, this, &OnboardingView::goBack);
    connect(m_continue, &QAbstractButton::clicked, this, &OnboardingView::advance);
    connect(m_skip, &QAbstractButton::clicked, this, &OnboardingView::advance);
    // Opening the settings leaves the step as it is. The page waits until a probe reports the
    // grant or the user skips.
    connect(m_openSettings, &QAbstractButton::clicked, this,
        [] { OnboardingModel::openFullDiskAccessSettings(); });
    connect(m_start, &QAbstractButton::clicked, &m_onboarding, &OnboardingModel::finish);
    return footer;
}

// Changes only the model; the page follows through stepChanged. On the first step there is no
// previous one and nothing happens.
void OnboardingView::goBack()
{
    if (const auto previous = m_onboarding.previousStep()) m_onboarding.setStep(*previous);
}

void OnboardingView::advance()
{
    if (const auto next = m_onboarding.nextStep())
        m_onboarding.setStep(*next);
    else
        m_onboarding.finish();
}

void OnboardingView::showStep()
{
    // The page index is the step's value, while the mark index is its position among the steps
    // shown. With access passed over, updates is page 2 but mark 1, the second of two.
    m_pages->setCurrentIndex(static_cast<int>(m_onboarding.step()));
    m_stepIndicator->setCurrent(static_cast<int>(m_onboarding.steps().indexOf(m_onboarding.step())));
    m_back->setVisible(m_onboarding.step() != Step::intro);
    // The footer depends on the step as well as on the access, so the buttons are chosen anew even
    // when the access is unchanged.
    showAccess();
    watchAccess();
}

void OnboardingView::showAccess()
{
    struct Look {
        const char* text;
        Color color;
    };
    const Status access = m_onboarding.access();
    // Any status other than granted or denied, such as the initial unknown, reads as not checked.
    const Look look = access == Status::granted ? Look { "Allowed", Color::success }
        : access == Status::denied              ? Look { "Not allowed yet", Color::warning }
                                                : Look { "Not checked", Color::neutral };
    m_pillText->setText(tr(look.text));
    m_pillText->setColor(look.color);
    m_pill->setAccessibleName(tr(look.text));
    // The pill takes its colour from the label while painting, so it is asked to repaint once the
    // label has its new colour.
    m_pill->update();

    // Without a pane to open, the access page can only be read and left.
    const bool asking = m_onboarding.step() == Step::fullDiskAccess && access != Status::granted
        && OnboardingModel::canOpenFullDiskAccessSettings();
    // The last page shown starts the program, whichever it is where the system passes pages over.
    const bool last = !m_onboarding.nextStep();
    // Exactly one of Continue, Start and Open System Settings is visible after these lines, which
    // primaryButton() relies on. Where a pane exists and access is denied, the access page offers
    // Skip and Open System Settings; once access is granted, Continue takes their place, or Start
    // if no update step follows.
    m_continue->setVisible(!asking && !last);
    m_start->setVisible(!asking && last);
    m_skip->setVisible(asking);
    m_openSettings->setVisible(asking);
}

// Can be called at any time to bring the timer in line with the page and the visibility. It stops
// the timer first, so leaving the access page ends the polling.
void OnboardingView::watchAccess()
{
    m_poll->stop();
    // During construction the view is not visible yet, so the first showStep() starts no timer and
    // showEvent() does it later.
    if (!isVisible() || m_onboarding.step() != Step::fullDiskAccess) return;
    // Probes at once, so the page does not show an old state for a whole interval before the first
    // timeout.
    m_onboarding.refreshAccess();
    m_poll->start();
}

QAbstractButton* OnboardingView::primaryButton() const
{
    // isHidden() tells whether the button itself was hidden, whatever its parents do. isVisible()
    // would be false for all three while the view is off screen.
    for (QAbstractButton* button : { m_continue, m_openSettings, m_start })
        if (!button->isHidden()) return button;
    return nullptr;
}

void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QAbstractButton* button = isReturn ? primaryButton() : nullptr;
    if (!button) {
        // Other keys go to the base class, which ignores them and so lets them travel on to the
        // parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    button->click();
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Return reaches the view only through focus inside it.
    if (!isAncestorOf(QApplication::focusWidget())) setFocus();
    // Qt marks a widget visible before it sends this event, so the visibility check in
    // watchAccess() passes here.
    watchAccess();
}

void OnboardingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // No probes run while the view is hidden; the next showEvent() starts them again if the access
    // page is still current.
    m_poll->stop();
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::color(Color::appBackground));
}

} // namespace mossgate
