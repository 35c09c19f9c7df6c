#pragma once

#include <cstdio>
#include <cstdlib>

namespace mossgate::fuzz {

// Stops the run as a crash when a reader breaks its promise, so that the fuzzer keeps the input.
inline void require(bool promiseKept, const char* promise)
{
    if (promiseKept) return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

} // namespace mossgate::fuzz
