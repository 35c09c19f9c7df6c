/*
 * Runs the cases, then reads GoogleTest's counts; a run with no cases, having none skipped, keeps
 * its result.
 */
#include "support/TestProgram.h"

#include <gtest/gtest.h>

namespace vellumtide::test {

int runTests()
{
    const int result = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0)
        return allSkippedExitCode;
    return result;
}

} // namespace vellumtide::test
