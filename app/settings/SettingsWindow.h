#pragma once

#include "onboarding/OnboardingModel.h"
#include "settings/ConnectionTest.h"

#include <QWidget>

class QTabWidget;

namespace mossgate {

class DestinationsSettingsView;
class DestinationsStore;
class RulesStore;
class ScanSession;
class UpdaterModel;

// The Settings window, opened from the application menu: the General, Artifact Rules and Destinations
// tabs over the session, the updater and the two stores.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    // What the tabs show and change.
    struct Models {
        UpdaterModel& updater;
        RulesStore& rules;
        ScanSession& session;
        DestinationsStore& destinations;
    };

    explicit SettingsWindow(Models models,
        OnboardingModel::AccessProbe probe = OnboardingModel::standardAccessProbe(),
        double testTimeout = ConnectionTest::defaultTimeout, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    DestinationsSettingsView& destinations() const { return *m_destinations; }

protected:
    // Ends the login tests still running.
    void closeEvent(QCloseEvent* event) override;

private:
    QTabWidget* m_tabs;
    DestinationsSettingsView* m_destinations;
};

} // namespace mossgate
