// yarn classic's lockfile: the packages its entries install.
#include "scan/look/PackageRecords.h"
#include "support/FuzzInput.h"
#include "support/PathsBelow.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    requireEachBelow(PackageRecords::yarnPackages(bytesOf(data, size)));
    return 0;
}
