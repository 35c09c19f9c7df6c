// Composer's vendor/composer/installed.json and Go's vendor/modules.txt, the first and second parts of the
// input: the package folders each names below vendor.
#include "scan/look/PackageRecords.h"
#include "support/FuzzInput.h"
#include "support/PathsBelow.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 2);
    requireEachBelow(PackageRecords::composerPackages(parts[0]));
    requireEachBelow(PackageRecords::goModules(parts[1]));
    return 0;
}
