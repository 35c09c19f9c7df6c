#pragma once

#include "base/Error.h"

namespace vellumtide {

// A simulator tool that ran and failed, or a request that was refused before anything ran. The message
// is the tool's own standard error, trimmed, or a sentence of ours.
class SimulatorServiceError : public Error {
public:
    static SimulatorServiceError commandFailed(QString message)
    {
        return SimulatorServiceError(std::move(message));
    }

private:
    explicit SimulatorServiceError(QString message)
        : Error(std::move(message))
    {
    }
};

} // namespace vellumtide
