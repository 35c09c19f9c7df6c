#pragma once

#include "base/FullDiskAccess.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace mossgate {

// The first-launch onboarding: whether its steps are shown in place of the welcome screen, which step
// is current (kept across launches) and the last known Full Disk Access state. Main thread.
class OnboardingModel : public QObject {
    Q_OBJECT
public:
    enum class Step { intro = 0, fullDiskAccess = 1, updates = 2 };
    static constexpr int stepCount = 3;
    // The step of a stored raw value; nothing for any value but 0, 1 and 2.
    static std::optional<Step> stepFromRaw(int raw);

    // Probes the account's own home folder, never the --home override.
    using AccessProbe = std::function<vellumtide::FullDiskAccess::Status()>;
    static AccessProbe standardAccessProbe();

    // Decides once from the command line and the stored "welcomeCompleted": active from the first step
    // with "--show-welcome"; otherwise while onboarding was never finished, no "--scan-root" is given
    // and no home-folder override is in force, at the step stored last. Writes nothing; probes once.
    // Without `asksForAccess` (a system with no Full Disk Access) the access step is passed over, and
    // without `offersUpdates` (a system with no updater) the update step; a stored step that is passed over
    // resumes at the next step shown, else at the last one.
    explicit OnboardingModel(const QStringList& arguments, AccessProbe probe = standardAccessProbe(),
        QObject* parent = nullptr, bool asksForAccess = canOpenFullDiskAccessSettings(),
        bool offersUpdates = true);

    bool isActive() const { return m_isActive; }
    // The steps shown, in order.
    QList<Step> steps() const;
    // The shown step after or before the current one; nothing past either end.
    std::optional<Step> nextStep() const;
    std::optional<Step> previousStep() const;
    vellumtide::FullDiskAccess::Status access() const { return m_access; }
    Step step() const { return m_step; }
    // Stores "welcomeStep" on every call, even one that changes nothing.
    void setStep(Step step);

    void refreshAccess();
    // Records the onboarding as finished and deactivates it.
    void finish();

    // Whether this platform has a Full Disk Access pane to open; only macOS has.
    static bool canOpenFullDiskAccessSettings();
    // Opens that pane; does nothing where there is none.
    static void openFullDiskAccessSettings();

Q_SIGNALS:
    void isActiveChanged();
    void accessChanged();
    void stepChanged();

private:
    AccessProbe m_probe;
    bool m_asksForAccess;
    bool m_offersUpdates;
    bool m_isActive;
    vellumtide::FullDiskAccess::Status m_access = vellumtide::FullDiskAccess::Status::unknown;
    Step m_step = Step::intro;
};

} // namespace mossgate
