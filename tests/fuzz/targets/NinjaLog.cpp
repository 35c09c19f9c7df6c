// Ninja's build log (.ninja_log): a line per output it built, with when it was written.
#include "scan/look/BuildRecords.h"
#include "support/BuildRecordsCheck.h"
#include "support/FuzzFolder.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = FuzzFolder::holding(QStringLiteral("log/.ninja_log"), data, size);
    const ToolRecords records = BuildRecords::cmake(folder.filePath(QStringLiteral("log")));
    requireOnlyInside(records);
    // A time the log keeps vouches only for the file it names.
    require(!records.writtenAs(QStringLiteral("never-built")), "a file the log does not name has no time");
    return 0;
}
