// npm's lockfile, hidden in node_modules or the project's own, of any version: the package folders it names.
#include "scan/look/PackageRecords.h"
#include "support/FuzzInput.h"
#include "support/PathsBelow.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    requireEachBelow(PackageRecords::npmPackages(bytesOf(data, size)));
    return 0;
}
