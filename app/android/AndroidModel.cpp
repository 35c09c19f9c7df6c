#include "android/AndroidModel.h"

#include "widgets/AsyncSteps.h"

namespace mossgate {

AndroidModel::AndroidModel(ToastCenter* toasts, QObject* parent)
    : FeatureLoader(parent)
    , m_toasts(toasts)
{
}

QString AndroidModel::subtitle() const
{
    if (!hasLoaded()) return tr("SDK and emulators");
    if (m_emulators.isEmpty() && m_sdkComponents.isEmpty()) return tr("Not installed");
    const qsizetype emulators = m_emulators.size();
    return (emulators == 1 ? tr("1 emulator") : tr("%1 emulators").arg(emulators))
        + tr(", %1 SDK packages").arg(m_sdkComponents.size());
}

QFuture<void> AndroidModel::loadPass()
{
    return AsyncSteps::done();
}

} // namespace mossgate
