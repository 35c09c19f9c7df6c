// bun's text lockfile, JSON with comments and trailing commas: the package folders it names.
#include "scan/look/PackageRecords.h"
#include "support/FuzzInput.h"
#include "support/PathsBelow.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    requireEachBelow(PackageRecords::bunPackages(bytesOf(data, size)));
    return 0;
}
