#include "apps/AppsModel.h"

#include "widgets/AsyncSteps.h"

namespace mossgate {

AppsModel::AppsModel(ToastCenter* toasts, QObject* parent)
    : FeatureLoader(parent)
    , m_toasts(toasts)
{
}

QString AppsModel::sidebarSubtitle() const
{
    if (!hasLoaded()) return tr("Apps, their data, Homebrew");
    return tr("%1 apps").arg(m_apps.size());
}

QFuture<void> AppsModel::loadPass()
{
    return AsyncSteps::done();
}

} // namespace mossgate
