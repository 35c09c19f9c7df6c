#pragma once

#include "base/Error.h"

#include <QString>

#include <functional>
#include <optional>

namespace vellumtide::test {

// Calls `step` on a thread of its own, as a run's worker would, and lets queued calls of the main
// thread run until it returned. The words of the Error it threw, or nothing when it threw none.
std::optional<QString> callFromWorker(const std::function<void()>& step);

} // namespace vellumtide::test
