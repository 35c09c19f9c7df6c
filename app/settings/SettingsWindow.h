#pragma once

#include "onboarding/OnboardingModel.h"

#include <QWidget>

class QTabWidget;

namespace mossgate {

class AppModels;

// The Settings window, opened from the application menu: the General, Artifact Rules and Destinations
// tabs over the session, the updater and the two stores.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(AppModels& models,
        OnboardingModel::AccessProbe probe = OnboardingModel::standardAccessProbe(), QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
};

} // namespace mossgate
