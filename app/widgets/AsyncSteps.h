#pragma once

#include <QFuture>
#include <QList>
#include <QObject>

#include <functional>

namespace mossgate {

// Small helpers over QFuture for main-thread models whose operations are awaitable: an operation
// returns a QFuture<void> that ends when the operation has ended.
namespace AsyncSteps {

using Step = std::function<QFuture<void>()>;

// A future that has already ended.
QFuture<void> done();

// Runs `then` on the thread of `context` once `future` has ended, whether it finished, failed or
// was cancelled. Nothing runs when `context` is destroyed first.
void whenEnded(const QFuture<void>& future, QObject* context, std::function<void()> then);

// Runs the steps one after another on the thread of `context`, each one only after the previous
// one's future has ended; the returned future ends after the last step.
QFuture<void> sequence(QObject* context, QList<Step> steps);

// A future that ends once every one of `futures` has ended.
QFuture<void> all(QObject* context, const QList<QFuture<void>>& futures);

} // namespace AsyncSteps

} // namespace mossgate
