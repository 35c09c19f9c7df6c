#pragma once

#include <QObject>
#include <QStringList>

namespace mossgate {

// The first-launch onboarding: whether its steps are shown in place of the welcome screen.
class OnboardingModel : public QObject {
    Q_OBJECT
public:
    // Decides once from the command line and the stored "welcomeCompleted": active with
    // "--show-welcome"; otherwise while onboarding was never finished, no "--scan-root" is given and
    // no home-folder override is in force.
    explicit OnboardingModel(const QStringList& arguments, QObject* parent = nullptr);

    bool isActive() const { return m_isActive; }
    // Records the onboarding as finished and deactivates it.
    void finish();

Q_SIGNALS:
    void isActiveChanged();

private:
    bool m_isActive;
};

} // namespace mossgate
