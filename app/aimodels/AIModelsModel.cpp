#include "aimodels/AIModelsModel.h"

#include "widgets/AsyncSteps.h"

namespace mossgate {

AIModelsModel::AIModelsModel(ToastCenter* toasts, QObject* parent)
    : FeatureLoader(parent)
    , m_toasts(toasts)
{
}

QString AIModelsModel::subtitle() const
{
    if (!hasLoaded()) return tr("LM Studio, Ollama, Hugging Face");
    if (m_models.isEmpty()) return tr("No local models");
    return m_models.size() == 1 ? tr("1 model") : tr("%1 models").arg(m_models.size());
}

QFuture<void> AIModelsModel::loadPass()
{
    return AsyncSteps::done();
}

} // namespace mossgate
