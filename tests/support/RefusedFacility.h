#pragma once

#include <gtest/gtest.h>

namespace vellumtide::test {

// True where a CI system runs the suite (it sets CI=true): there the machine is set up to grant every
// facility a test asks for, and a refusal is a fault of the set-up, not a reason to leave a check out.
bool refusalsFail();

} // namespace vellumtide::test

// Leaves a test whose facility (a tmpfs or bind mount, a real Docker engine) this machine refuses; in CI the
// refusal fails the test instead, so that a green CI run always includes the full-disk, mount and engine
// checks. Stands where GTEST_SKIP() would, with the reason as its argument:
//
//     if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
#define MOSSGATE_SKIP_WHEN_REFUSED(why)                                                                      \
    do {                                                                                                     \
        if (::vellumtide::test::refusalsFail()) {                                                            \
            GTEST_FAIL() << "refused, and CI (CI=true) runs every check: " << (why);                         \
        } else {                                                                                             \
            GTEST_SKIP() << (why);                                                                           \
        }                                                                                                    \
    } while (false)
