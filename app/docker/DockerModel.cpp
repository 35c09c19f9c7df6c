#include "docker/DockerModel.h"

#include "widgets/AsyncSteps.h"

namespace mossgate {

DockerModel::DockerModel(ToastCenter* toasts, QObject* parent)
    : FeatureLoader(parent)
    , m_toasts(toasts)
{
}

QString DockerModel::sidebarSubtitle() const
{
    return tr("Images, containers, volumes");
}

QFuture<void> DockerModel::loadPass()
{
    return AsyncSteps::done();
}

} // namespace mossgate
