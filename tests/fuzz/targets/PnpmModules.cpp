// pnpm's node_modules/.modules.yaml: its store and the packages it hoisted.
#include "scan/look/PackageRecords.h"
#include "support/FuzzInput.h"
#include "support/PathsBelow.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    requireEachBelow(
        PackageRecords::pnpmPackages(bytesOf(data, size), QStringLiteral("/src/web/node_modules")));
    return 0;
}
