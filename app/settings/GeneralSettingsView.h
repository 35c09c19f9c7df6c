#pragma once

#include "onboarding/OnboardingModel.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace mossgate {

class LineLabel;
class UpdaterModel;

// The General tab of Settings: the version, the update checks and the Full Disk Access state, probed
// when the tab is made and again each time the application becomes active. Without `showsAccess` (a
// system with no Full Disk Access) the privacy row is not shown.
class GeneralSettingsView : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsView(UpdaterModel& updater, OnboardingModel::AccessProbe probe, QWidget* parent = nullptr,
        bool showsAccess = OnboardingModel::canOpenFullDiskAccessSettings());

    // "S (B)" from the application's version and build number, "?" for either when it is missing.
    static QString versionText(const QString& shortVersion, const QString& build);
    // The running application's version text.
    static QString versionText();
    // Where updates come from on a system without an updater, said in place of the update checks.
    static QString updateSourceText();

    vellumtide::FullDiskAccess::Status access() const { return m_access; }
    void refreshAccess();

private:
    QWidget* updatesSection(UpdaterModel& updater);
    QWidget* privacySection();
    void showAccess();

    OnboardingModel::AccessProbe m_probe;
    vellumtide::FullDiskAccess::Status m_access;
    LineLabel* m_accessText = nullptr;
    QPushButton* m_openSettings = nullptr;
};

} // namespace mossgate
