#include "onboarding/OnboardingModel.h"

#include "shell/HomeDirectory.h"

#include "base/UserDefaults.h"

namespace mossgate {

namespace {

constexpr auto completedKey = "welcomeCompleted";
constexpr auto stepKey = "welcomeStep";

bool activeAtLaunch(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--show-welcome"))) return true;
    const bool eligible = !arguments.contains(QStringLiteral("--scan-root")) && !homeOverride().has_value();
    return eligible && !vellumtide::UserDefaults::standard()->value(QLatin1String(completedKey)).toBool();
}

} // namespace

OnboardingModel::OnboardingModel(const QStringList& arguments, QObject* parent)
    : QObject(parent)
    , m_isActive(activeAtLaunch(arguments))
{
}

void OnboardingModel::finish()
{
    const auto defaults = vellumtide::UserDefaults::standard();
    defaults->setValue(QLatin1String(completedKey), true);
    defaults->remove(QLatin1String(stepKey));
    if (!m_isActive) return;
    m_isActive = false;
    Q_EMIT isActiveChanged();
}

} // namespace mossgate
