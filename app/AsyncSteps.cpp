/*
 * Chains steps that return void futures, one after another or side by side. sequence and all
 * return the future of a promise that is already started, and callbacks run by whenEnded in the
 * context object finish it. A canceled future counts as ended like any other, so neither of them
 * stops early or passes a cancellation on.
 */
#include "AsyncSteps.h"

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
    // An empty list finishes at once, since index 0 equals its size; three steps finish at index
    // 3.
    if (index == steps->size()) {
        promise->finish();
        return;
    }
    // The next step is not called until this one's future has ended.
    whenEnded(steps->at(index)(), context,
        [context, steps, index, promise] { runFrom(context, steps, index + 1, promise); });
}

} // namespace

QFuture<void> done()
{
    return QtFuture::makeReadyFuture();
}

void whenEnded(const QFuture<void>& future, QObject* context, std::function<void()> then)
{
    auto once = std::make_shared<std::function<void()>>(std::move(then));
    QFuture<void>(future)
        .then(context, [once](const QFuture<void>&) { (*once)(); })
        .onCanceled(context, [once] { (*once)(); });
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
    if (*remaining == 0) promise->finish();
    for (const QFuture<void>& future : futures)
        whenEnded(future, context, [promise, remaining] {
            // The counter is a plain integer, so the callbacks must run in one thread, the
            // context's.
            if (--*remaining == 0) promise->finish();
        });
    return promise->future();
}

} // namespace mossgate::AsyncSteps
