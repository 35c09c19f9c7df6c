#pragma once

#include "base/Error.h"

namespace vellumtide {

// Thrown by a long core operation whose std::stop_token was stopped. Whoever stopped it expects it:
// callers end quietly instead of reporting a failure.
class CancellationError : public Error {
public:
    CancellationError()
        : Error(QStringLiteral("The operation was cancelled."))
    {
    }
};

} // namespace vellumtide
