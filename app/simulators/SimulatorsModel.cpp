#include "simulators/SimulatorsModel.h"

#include "widgets/AsyncSteps.h"

namespace mossgate {

SimulatorsModel::SimulatorsModel(ToastCenter* toasts, QObject* parent)
    : QObject(parent)
    , m_toasts(toasts)
{
}

QFuture<void> SimulatorsModel::load()
{
    m_hasLoaded = true;
    Q_EMIT changed();
    return AsyncSteps::done();
}

} // namespace mossgate
