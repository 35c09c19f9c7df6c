#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>

#include <memory>

namespace mossgate {

// Hands the result of background `work` to `apply` on `context`'s thread, always through its event
// loop. Qt 6.4 runs a `.then(context, …)` continuation inline when the work has already finished,
// which would let a caller see a run end inside the very call that started it; a queued turn keeps
// "started" and "finished" apart. The returned future finishes after `apply` ran, or is cancelled when
// `context` is destroyed first.
template <typename T, typename Apply>
QFuture<void> applyOnNextTurn(QFuture<T> work, QObject* context, Apply apply)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    work.then(context, [context, promise, apply = std::move(apply)](const T& result) mutable {
        QMetaObject::invokeMethod(
            context,
            [promise, apply = std::move(apply), result]() mutable {
                apply(result);
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return done;
}

} // namespace mossgate
