// bun's binary lockfile, a layout of trees, offsets and lengths: the package folders its trees place.
#include "scan/look/PackageRecords.h"
#include "support/FuzzInput.h"
#include "support/PathsBelow.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    requireEachBelow(PackageRecords::bunBinaryPackages(bytesOf(data, size)));
    return 0;
}
