#include "organize/OrganizeModel.h"

#include "widgets/AsyncSteps.h"

namespace mossgate {

OrganizeModel::OrganizeModel(ToastCenter* toasts, QObject* parent)
    : QObject(parent)
    , m_toasts(toasts)
{
}

QFuture<void> OrganizeModel::refresh()
{
    if (!inputs) return AsyncSteps::done();
    inputs();
    m_hasLoaded = true;
    Q_EMIT changed();
    return AsyncSteps::done();
}

} // namespace mossgate
