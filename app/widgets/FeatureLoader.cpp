/*
 * Repeats loadPass() until a pass ends with no new request, then finishes the one promise whose
 * future all callers of that load share.
 */
#include "widgets/FeatureLoader.h"

#include "widgets/AsyncSteps.h"

namespace mossgate {

FeatureLoader::FeatureLoader(QObject* parent)
    : QObject(parent)
{
}

QFuture<void> FeatureLoader::load()
{
    if (m_running) {
        m_reloadRequested = true;
        return m_running->future();
    }
    m_running.emplace();
    m_running->start();
    QFuture<void> future = m_running->future();
    Q_EMIT changed();
    runPass();
    return future;
}

void FeatureLoader::runPass()
{
    // Cleared before the pass starts, so that a request made while it runs asks for another.
    m_reloadRequested = false;
    AsyncSteps::whenEnded(loadPass(), this, [this] { passEnded(); });
}

void FeatureLoader::passEnded()
{
    m_hasLoaded = true;
    if (m_reloadRequested) {
        runPass();
        return;
    }
    loadEnded();
    // The promise is moved out and the member reset before the signal, so listeners see
    // isLoading() as false, and a load() called from one starts a new load instead of joining this
    // one.
    QPromise<void> finished = std::move(*m_running);
    m_running.reset();
    Q_EMIT changed();
    finished.finish();
}

} // namespace mossgate
