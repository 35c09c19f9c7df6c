/*
 * Builds the General page of Settings from an updates section and a privacy section. The updates
 * section is wired to UpdaterModel in both directions, so the checkbox and button follow the model
 * and the user's choices reach it. The privacy section shows the result of an access probe, kept
 * in m_access, which is taken at construction and again when the application becomes active.
 * showAccess() writes to widgets made by privacySection(), so that must run first.
 */
#include "settings/GeneralSettingsView.h"

#include "services/UpdaterModel.h"
#include "settings/SettingsLayout.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mossgate {

namespace {

using vellumtide::FullDiskAccess::Status;

// The text is the untranslated source string; showAccess() translates it.
struct AccessLook {
    const char* text;
    Color color;
};

AccessLook accessLook(Status access)
{
    switch (access) {
    case Status::granted:
        return { "Allowed", Color::success };
    case Status::denied:
        return { "Not allowed", Color::textSecondary };
    case Status::unknown:
        break;
    }
    // Reached for an unknown status and for a value outside the enum, so neither is shown as
    // allowed or refused.
    return { "Not checked", Color::textSecondary };
}

// Keeps the version line readable when a part is missing: version "1.2" without a build number
// reads "1.2 (?)".
QString orUnknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("?") : text;
}

} // namespace

// The first probe goes through m_probe, because the parameter is already moved from by then.
// Members are initialised in the order of their declaration, so m_probe must be declared before
// m_access.
GeneralSettingsView::GeneralSettingsView(
    UpdaterModel& updater, OnboardingModel::AccessProbe probe, QWidget* parent, bool showsAccess)
    : QWidget(parent)
    , m_probe(std::move(probe))
    , m_access(m_probe())
{
    setObjectName(QStringLiteral("GeneralSettingsView"));
    auto* layout = SettingsLayout::column(this);
    layout->addWidget(updatesSection(updater));
    // Built even when it is hidden, because showAccess() uses its label and button without
    // checking for null.
    QWidget* privacy = privacySection();
    privacy->setVisible(showsAccess);
    layout->addWidget(privacy);
    layout->addStretch();
    setMinimumHeight(300);
    showAccess();
    // The user grants access in another application, so coming back to this one is the moment to
    // probe again and correct the text and the button.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refreshAccess();
    });
}

QString GeneralSettingsView::versionText(const QString& shortVersion, const QString& build)
{
    return orUnknown(shortVersion) + QStringLiteral(" (") + orUnknown(build) + u')';
}

QString GeneralSettingsView::versionText()
{
    // An application without the property gives an empty string, which versionText() shows as "?".
    return versionText(QCoreApplication::applicationVersion(),
        QCoreApplication::instance()->property(SettingsLayout::buildNumberProperty).toString());
}

void GeneralSettingsView::refreshAccess()
{
    m_access = m_probe();
    showAccess();
}

QWidget* GeneralSettingsView::updatesSection(UpdaterModel& updater)
{
    auto* automatic = new QCheckBox(tr("Check for updates automatically"));
    automatic->setObjectName(QStringLiteral("automaticUpdatesToggle"));
    // A choice that no updater would ever act on is not offered.
    automatic->setVisible(updater.isAvailable());
    // Set before the connections below, so that showing the current choice does not write it back
    // to the updater.
    automatic->setChecked(updater.automaticallyChecks());
    connect(automatic, &QCheckBox::toggled, &updater, &UpdaterModel::setAutomaticallyChecks);
    // The two connections form no endless loop: ticking the box makes the model store true and
    // emit the change, and setChecked(true) on a box already ticked emits nothing.
    connect(&updater, &UpdaterModel::automaticallyChecksChanged, automatic, &QCheckBox::setChecked);

    auto* checkNow = new QPushButton(tr("Check Now"));
    checkNow->setObjectName(QStringLiteral("checkNowButton"));
    // Without an updater no check could ever start; the section says where updates come from instead.
    checkNow->setVisible(updater.isAvailable());
    // The model answers false until the updater's first report arrives through the event loop, so
    // the button usually starts disabled and the connection below enables it.
    checkNow->setEnabled(updater.canCheckForUpdates());
    connect(&updater, &UpdaterModel::canCheckForUpdatesChanged, checkNow, &QPushButton::setEnabled);
    connect(checkNow, &QPushButton::clicked, &updater, &UpdaterModel::checkForUpdates);

    auto* version = new LineLabel(tr("Version ") + versionText(), Fonts::system(13), Color::textPrimary);
    version->setObjectName(QStringLiteral("versionText"));
    QWidget* section = SettingsLayout::section(tr("Updates"),
        { automatic, SettingsLayout::labelledRow(version, { checkNow }) },
        updater.isAvailable() ? QString() : updateSourceText(), this);
    // Gives the footer a name of its own. The search stays with direct children, so a deeper label
    // of the same name is left alone, and a section without a footer is skipped.
    if (auto* source
        = section->findChild<QLabel*>(QStringLiteral("sectionFooter"), Qt::FindDirectChildrenOnly))
        source->setObjectName(QStringLiteral("updateSource"));
    return section;
}

QString GeneralSettingsView::updateSourceText()
{
    return tr("Updates come from where Mossgate Dadov was installed: a newer .deb package or your "
              "system's package manager.");
}

QWidget* GeneralSettingsView::privacySection()
{
    // Left empty here; showAccess() sets both text and colour once the section exists.
    m_accessText = new LineLabel({}, Fonts::system(13), Color::textSecondary);
    m_accessText->setObjectName(QStringLiteral("accessStatus"));
    m_openSettings = new QPushButton(tr("Open System Settings"));
    m_openSettings->setObjectName(QStringLiteral("openSystemSettingsButton"));
    connect(
        m_openSettings, &QPushButton::clicked, this, [] { OnboardingModel::openFullDiskAccessSettings(); });
    auto* label = new LineLabel(tr("Full Disk Access"), Fonts::system(13), Color::textPrimary);
    return SettingsLayout::section(tr("Privacy"),
        { SettingsLayout::labelledRow(label, { m_accessText, m_openSettings }) },
        tr("With Full Disk Access, Mossgate Dadov can measure the data other apps keep in your Library and "
           "find what removed apps left behind."),
        this);
}

// Brings the label and the button in line with m_access without probing, so callers must update
// m_access first.
void GeneralSettingsView::showAccess()
{
    const AccessLook look = accessLook(m_access);
    m_accessText->setText(tr(look.text));
    m_accessText->setColor(look.color);
    // Where the platform has no such pane, the button would lead nowhere.
    m_openSettings->setVisible(
        m_access != Status::granted && OnboardingModel::canOpenFullDiskAccessSettings());
}

} // namespace mossgate
