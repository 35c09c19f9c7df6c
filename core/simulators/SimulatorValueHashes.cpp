/*
 * Hashes runtimes and devices for Qt's hash containers, chaining the seed through their plain
 * fields and then through the optional date.
 */
#include "simulators/SimulatorDevice.h"
#include "simulators/SimulatorRuntime.h"

#include <QHashFunctions>

namespace vellumtide {

namespace {

size_t hashDate(const std::optional<QDateTime>& date, size_t seed)
{
    // A missing date passes the seed through unchanged; dates in different time zones hash alike
    // when they name the same millisecond.
    return date ? ::qHash(date->toMSecsSinceEpoch(), seed) : seed;
}

} // namespace

size_t qHash(const SimulatorRuntime& runtime, size_t seed)
{
    seed = qHashMulti(seed, runtime.id, runtime.platform, runtime.version, runtime.build,
        runtime.runtimeIdentifier, runtime.sizeBytes, runtime.isDeletable);
    return hashDate(runtime.lastUsedAt, seed);
}

size_t qHash(const SimulatorDevice& device, size_t seed)
{
    seed = qHashMulti(seed, device.id, device.name, device.runtimeIdentifier, device.isAvailable,
        device.isBooted, device.dataSizeBytes, device.dataPath);
    return hashDate(device.lastBootedAt, seed);
}

} // namespace vellumtide
