// CMake's Ninja rules: build.ninja and a file it includes (CMakeFiles/rules.ninja). The input is
// build.ninja, NUL, then the included file.
#include "scan/look/BuildRecords.h"
#include "support/BuildRecordsCheck.h"
#include "support/FuzzFolder.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = FuzzFolder::shared();
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 2);
    folder.write(QStringLiteral("ninja/build.ninja"), parts[0]);
    folder.write(QStringLiteral("ninja/CMakeFiles/rules.ninja"), parts[1]);
    const ToolRecords records = BuildRecords::cmake(folder.filePath(QStringLiteral("ninja")));
    requireOnlyInside(records);
    return 0;
}
