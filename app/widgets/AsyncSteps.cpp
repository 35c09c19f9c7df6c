/*
 * Chains and joins futures through callbacks that run on the thread of a context object.
 * whenEnded() is the base: sequence() uses it to start each step after the one before, and all()
 * uses it to count down the futures still open. The pending callbacks share ownership of the
 * promise, which keeps it alive until the last of them has run.
 */
#include "widgets/AsyncSteps.h"

#include <QFutureWatcher>
#include <QPromise>

#include <memory>

namespace mossgate::AsyncSteps {

namespace {

using SharedPromise = std::shared_ptr<QPromise<void>>;

SharedPromise startedPromise()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

void runFrom(QObject* context, std::shared_ptr<QList<Step>> steps, qsizetype index, SharedPromise promise)
{
    // An empty list ends here at once, since index 0 already equals its size.
    if (index == steps->size()) {
        promise->finish();
        return;
    }
    // How a step ended is not looked at, so a failed or cancelled step does not stop the ones
    // after it.
    whenEnded(steps->at(index)(), context,
        [context, steps, index, promise] { runFrom(context, steps, index + 1, promise); });
}

} // namespace

QFuture<void> done()
{
    return QtFuture::makeReadyFuture();
}

// A watcher owned by the context rather than QFuture::then(context): Qt 6.4 asserts when a
// continuation's context is gone by the time the future ends.
void whenEnded(const QFuture<void>& future, QObject* context, std::function<void()> then)
{
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then();
    });
    // Set after connecting, so that the signal of a future that has already ended is not missed.
    watcher->setFuture(future);
}

QFuture<void> sequence(QObject* context, QList<Step> steps)
{
    SharedPromise promise = startedPromise();
    runFrom(context, std::make_shared<QList<Step>>(std::move(steps)), 0, promise);
    return promise->future();
}

QFuture<void> all(QObject* context, const QList<QFuture<void>>& futures)
{
    SharedPromise promise = startedPromise();
    auto remaining = std::make_shared<qsizetype>(futures.size());
    // Without futures no callback would ever run to finish the promise.
    if (*remaining == 0) promise->finish();
    for (const QFuture<void>& future : futures)
        whenEnded(future, context, [promise, remaining] {
            // A plain counter is enough, because the callbacks all run on the context's thread.
            if (--*remaining == 0) promise->finish();
        });
    return promise->future();
}

} // namespace mossgate::AsyncSteps
