// archive-catalog.json: the only note of where an archived project went.
#include "archive/ArchiveCatalog.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

// Decodes the input and, if that works, encodes the records and decodes them again. Refused input
// ends the run quietly, but a catalog that encode produced must decode to an equal list, order
// included.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QList<ArchiveRecord>> records = ArchiveCatalog::decode(bytesOf(data, size));
    if (!records) return 0;
    const std::optional<QList<ArchiveRecord>> again
        = ArchiveCatalog::decode(ArchiveCatalog::encode(*records));
    require(again.has_value(), "what was written decodes");
    require(*again == *records, "every record is written back as it was");
    return 0;
}
