// docker system df -v --format json: images, containers, volumes and the build cache.
#include "docker/DockerReport.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include "base/Error.h"

#include <algorithm>

using namespace vellumtide;
using namespace mossgate::fuzz;

// Parses the input as a disk report and checks the order of its lists. An empty list meets each
// ordering check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared outside the try so that the checks below run only on a finished parse.
    DockerSnapshot snapshot;
    try {
        snapshot = DockerService::parseSystemDF(bytesOf(data, size));
    } catch (const Error&) {
        return 0; // output that is no JSON object is refused in words
    }
    // The strict comparison lets equal sizes stand side by side: 30, 20, 20 passes and 20, 30
    // fails.
    require(std::is_sorted(snapshot.images.begin(), snapshot.images.end(),
                [](const DockerImage& a, const DockerImage& b) { return a.uniqueBytes > b.uniqueBytes; }),
        "images come largest unique size first");
    require(std::is_sorted(snapshot.volumes.begin(), snapshot.volumes.end(),
                [](const DockerVolume& a, const DockerVolume& b) { return a.sizeBytes > b.sizeBytes; }),
        "volumes come largest first");
    // Only the split is checked, not the order within either group: running, running, stopped
    // passes, while stopped, running fails.
    require(std::is_partitioned(snapshot.containers.begin(), snapshot.containers.end(),
                [](const DockerContainer& container) { return container.isRunning(); }),
        "running containers come first");
    require(!snapshot.imageTotalBytes, "the verbose report gives no image total");
    return 0;
}
