#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <memory>

namespace mossgate {

// Hands the result of background `work` to `apply` on the main thread, where `context` lives, always
// through its event loop. Qt 6.4 runs a `.then(context, …)` continuation inline when the work has already
// finished, which would let a caller see a run end inside the very call that started it; a queued turn
// keeps "started" and "finished" apart. Qt 6.4's `.then(context, …)` also asserts when `context` is gone
// by the time the work ends (a view closed mid-run), so the result travels through the application object
// and `apply` is skipped when `context` has been destroyed. The returned future finishes after `apply`
// ran, or is cancelled when `context` is destroyed first.
template <typename T, typename Apply>
QFuture<void> applyOnNextTurn(QFuture<T> work, QObject* context, Apply apply)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    work.then([guard = QPointer<QObject>(context), promise, apply = std::move(apply)](const T& result) mutable {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, promise, apply = std::move(apply), result]() mutable {
                if (guard)
                    apply(result);
                else
                    promise->future().cancel();
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return done;
}

} // namespace mossgate
