/*
 * Decides at construction whether the onboarding runs and at which step, then moves through the
 * steps and keeps the place in the user defaults. The constructor fits the stored step to the
 * steps this system shows and probes access once. Later, setStep() and finish() write to the
 * defaults on each call, while signals are emitted only when a value changes.
 */
#include "onboarding/OnboardingModel.h"

#include "services/HomeDirectory.h"

#include "base/UserDefaults.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include <algorithm>

namespace mossgate {

namespace {

constexpr auto completedKey = "welcomeCompleted";
constexpr auto stepKey = "welcomeStep";

bool showsWelcome(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--show-welcome"));
}

bool activeAtLaunch(const QStringList& arguments, const QSettings& defaults)
{
    // Tested first, so the flag wins even over a finished onboarding or a given scan root.
    if (showsWelcome(arguments)) return true;
    const bool eligible
        = !arguments.contains(QStringLiteral("--scan-root")) && !homeOverride(arguments).has_value();
    // A key that was never written gives an invalid QVariant, whose toBool() is false, so a first
    // launch counts as not completed.
    return eligible && !defaults.value(QLatin1String(completedKey)).toBool();
}

OnboardingModel::Step stepAtLaunch(const QStringList& arguments, const QSettings& defaults)
{
    if (showsWelcome(arguments)) return OnboardingModel::Step::intro;
    bool isNumber = false;
    const int raw = defaults.value(QLatin1String(stepKey)).toInt(&isNumber);
    // Text that is no number counts as 0, and a number out of range, such as 7, gives the intro.
    return OnboardingModel::stepFromRaw(isNumber ? raw : 0).value_or(OnboardingModel::Step::intro);
}

} // namespace

std::optional<OnboardingModel::Step> OnboardingModel::stepFromRaw(int raw)
{
    if (raw < 0 || raw >= stepCount) return std::nullopt;
    return static_cast<Step>(raw);
}

OnboardingModel::AccessProbe OnboardingModel::standardAccessProbe()
{
    return [] { return vellumtide::FullDiskAccess::status(QDir::homePath()); };
}

OnboardingModel::OnboardingModel(
    const QStringList& arguments, AccessProbe probe, QObject* parent, bool asksForAccess, bool offersUpdates)
    : QObject(parent)
    , m_probe(std::move(probe))
    , m_asksForAccess(asksForAccess)
    , m_offersUpdates(offersUpdates)
{
    const auto defaults = vellumtide::UserDefaults::standard();
    m_isActive = activeAtLaunch(arguments, *defaults);
    const Step stored = stepAtLaunch(arguments, *defaults);
    const QList<Step> shown = steps();
    // The shown steps rise in value, so the first one not below the stored step is the place to
    // resume: with access passed over, a stored 1 resumes at updates (2). If intro alone is shown,
    // a stored 2 finds nothing and the last entry is taken, which exists because intro is in the
    // list unconditionally.
    const auto resumed
        = std::find_if(shown.cbegin(), shown.cend(), [stored](Step step) { return step >= stored; });
    m_step = resumed != shown.cend() ? *resumed : shown.constLast();
    refreshAccess();
}

QList<OnboardingModel::Step> OnboardingModel::steps() const
{
    QList<Step> shown { Step::intro };
    if (m_asksForAccess) shown.append(Step::fullDiskAccess);
    if (m_offersUpdates) shown.append(Step::updates);
    return shown;
}

std::optional<OnboardingModel::Step> OnboardingModel::nextStep() const
{
    const QList<Step> shown = steps();
    const qsizetype index = shown.indexOf(m_step);
    if (index + 1 >= shown.size()) return std::nullopt;
    return shown.at(index + 1);
}

std::optional<OnboardingModel::Step> OnboardingModel::previousStep() const
{
    const QList<Step> shown = steps();
    const qsizetype index = shown.indexOf(m_step);
    if (index <= 0) return std::nullopt;
    return shown.at(index - 1);
}

void OnboardingModel::setStep(Step step)
{
    const bool changed = step != m_step;
    m_step = step;
    const auto defaults = vellumtide::UserDefaults::standard();
    defaults->setValue(QLatin1String(stepKey), static_cast<int>(step));
    // Written out at once, so the step is kept if the system quits and reopens the app after
    // access is granted.
    defaults->sync();
    if (changed) Q_EMIT stepChanged();
}

void OnboardingModel::refreshAccess()
{
    const vellumtide::FullDiskAccess::Status access = m_probe();
    if (access == m_access) return;
    m_access = access;
    Q_EMIT accessChanged();
}

void OnboardingModel::finish()
{
    const auto defaults = vellumtide::UserDefaults::standard();
    defaults->setValue(QLatin1String(completedKey), true);
    defaults->remove(QLatin1String(stepKey));
    defaults->sync();
    // The defaults are written even when the onboarding is inactive, but a second call emits
    // nothing.
    if (!m_isActive) return;
    m_isActive = false;
    Q_EMIT isActiveChanged();
}

bool OnboardingModel::canOpenFullDiskAccessSettings()
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

void OnboardingModel::openFullDiskAccessSettings()
{
    if (!canOpenFullDiskAccessSettings()) return;
    const QUrl pane(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"));
    if (pane.isValid()) QDesktopServices::openUrl(pane);
}

} // namespace mossgate
