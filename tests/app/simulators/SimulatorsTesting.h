#pragma once

#include "core/simulators/FakeXcrun.h"

#include "services/ToastCenter.h"
#include "simulators/SimulatorsModel.h"

#include <QTest>
#include <gtest/gtest.h>

namespace mossgate::test {

// The recorded Xcode 16 machine (tests/data/simulators/xcode16), by what the tests use it for.
namespace Recorded {
inline const QString iOS18 = QStringLiteral("6A2C1F3E-9B7D-4E21-A8C5-3F0D9E7B1A42");
inline const QString iOS17Build79 = QStringLiteral("0F8E7D6C-5B4A-4392-8170-6E5D4C3B2A19"); // shares iOS-17-5
inline const QString iOS17Build90 = QStringLiteral("B1C2D3E4-F5A6-4B7C-8D9E-0A1B2C3D4E5F"); // with this one
inline const QString iOS16 = QStringLiteral("4D3C2B1A-0F9E-4D8C-B7A6-958473625140");
inline const QString watchOS11 = QStringLiteral("9E8D7C6B-5A49-4382-9170-F6E5D4C3B2A1"); // managed by Xcode
inline const QString visionOS1 = QStringLiteral("C0FFEE00-1234-4567-89AB-CDEF01234567");
inline const QString iPhone15 = QStringLiteral("11111111-2222-4333-8444-555555555503"); // booted, on iOS-17-5
inline const QString iPhoneSE = QStringLiteral("11111111-2222-4333-8444-555555555504"); // on iOS-17-5
inline const QString iPhone14 = QStringLiteral("11111111-2222-4333-8444-555555555505"); // booted, on iOS-16-4
inline const QString iPhone14Plus = QStringLiteral("11111111-2222-4333-8444-555555555506"); // on iOS-16-4
} // namespace Recorded

// Waits for a model operation, running the event loop meanwhile.
inline bool ended(const QFuture<void>& future)
{
    return QTest::qWaitFor([&future] { return future.isFinished(); }, 20'000);
}

// The runtime of that id as the model lists it.
inline vellumtide::SimulatorRuntime runtime(const SimulatorsModel& model, const QString& id)
{
    for (const vellumtide::SimulatorRuntime& runtime : model.runtimes())
        if (runtime.id == id) return runtime;
    ADD_FAILURE() << "no runtime " << qPrintable(id);
    return {};
}

inline vellumtide::SimulatorDevice device(const SimulatorsModel& model, const QString& id)
{
    for (const vellumtide::SimulatorDevice& device : model.devices())
        if (device.id == id) return device;
    ADD_FAILURE() << "no device " << qPrintable(id);
    return {};
}

// Polls fast, so that a runtime that never goes is given up after a few listings.
inline void pollBriefly(SimulatorsModel& model)
{
    model.polling = { .interval = 0.01, .timeout = 0.05 };
}

} // namespace mossgate::test
