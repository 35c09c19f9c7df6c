#pragma once

namespace vellumtide::test {

// What a test program returns when every case it ran was skipped and none failed: ctest counts such an
// entry as skipped (SKIP_RETURN_CODE) rather than passed, as it counted each skipped case before the
// cases of a suite shared one run.
inline constexpr int allSkippedExitCode = 77;

// Runs the selected cases; GoogleTest's result, or allSkippedExitCode.
int runTests();

} // namespace vellumtide::test
