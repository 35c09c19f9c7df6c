// xcrun simctl list runtimes/devices -j and xcodebuild -showsdks -json.
#include "simulators/SimulatorService.h"
#include "simulators/SimulatorServiceError.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

namespace {

// Gives the same bytes to three JSON readers, for runtimes, devices and SDK versions. Each runs in
// its own call of this wrapper, so a SimulatorServiceError from one ends that reader's checks but
// not the others' turns; an exception of another type is not caught here.
template <typename Reader> void readRefusingOnlyNonJson(Reader read)
{
    try {
        read();
    } catch (const SimulatorServiceError&) {
        // text that is not JSON
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json = bytesOf(data, size);
    readRefusingOnlyNonJson([&] {
        const QList<SimulatorRuntime> runtimes = SimulatorService::decodeRuntimes(json);
        // Compares neighbours only, starting at 1 so that an empty or single list passes. For one
        // platform, 18.0 before 17.5 holds, as do equal versions.
        for (qsizetype i = 1; i < runtimes.size(); ++i)
            require(runtimes[i - 1].platform != runtimes[i].platform
                    || SimulatorService::compareVersions(runtimes[i - 1].version, runtimes[i].version) >= 0,
                "runtimes of a platform come newest first");
    });
    readRefusingOnlyNonJson([&] {
        // An empty name passes only when the udid is empty too, as nothing is then left to name
        // the device by.
        for (const SimulatorDevice& device : SimulatorService::decodeDevices(json))
            require(!device.name.isEmpty() || device.id.isEmpty(), "a device is named, by its udid at least");
    });
    readRefusingOnlyNonJson([&] { SimulatorService::parseSDKVersions(json); });
    return 0;
}
