#pragma once

#include <QObject>

#include <functional>

namespace mossgate {

// Lets a worker thread hand a step to the main thread and wait for it, where a run must not go on
// before the main thread has done its part. Calling the result runs `work` on the main thread, where
// `context` lives, through its event loop, and returns once it ran, throwing the Error it threw. When
// `context` is gone, or the program closes before `work` could run, the call throws CancellationError
// instead: a worker never waits on a main thread that will not answer. Made on the main thread;
// called only from other threads (the main thread would wait for itself).
std::function<void()> blockingCall(QObject* context, std::function<void()> work);

} // namespace mossgate
