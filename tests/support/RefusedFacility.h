#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vellumtide::test {

// True where a CI system runs the suite (it sets CI=true): there the machine is set up to grant every
// facility a test asks for, and a refusal is a fault of the set-up, not a reason to leave a check out.
bool refusalsFail();

// Checks a set-up call only root may make (a chown to another user, a device node) by its result and errno:
// "" when it succeeded, otherwise `call` and the system's reason, for MOSSGATE_SKIP_WHEN_REFUSED. An error
// other than a refused permission is no refusal: it also fails the test.
std::string refusalOf(int result, const std::string& call);

} // namespace vellumtide::test

// Leaves a test whose facility (a tmpfs or bind mount, a real Docker engine, a call only root may make) this
// machine refuses; in CI the refusal fails the test instead, so that a green CI run always includes the
// full-disk, mount, engine and ownership checks. Stands where GTEST_SKIP() would, with the reason as its
// argument:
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
