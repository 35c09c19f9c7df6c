#pragma once

#include "trash/TrashService.h"

namespace vellumtide::test {

// Seconds that no loaded machine takes for what a bound in the program waits on (reading every process in
// /proc, a walk): a test whose case is not that bound sets it so, and still fails if the wait never ends.
inline constexpr double kPatientSeconds = 120;

// The Trash's steps with its looks for programs using an item bounded as above.
inline TrashService::Steps patientTrashSteps()
{
    TrashService::Steps steps;
    steps.usersTimeout = kPatientSeconds;
    steps.readingTimeout = kPatientSeconds;
    return steps;
}

} // namespace vellumtide::test
