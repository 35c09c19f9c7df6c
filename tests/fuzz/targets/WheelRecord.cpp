// A wheel's RECORD: each file pip installed in an environment, with its digest and size.
#include "scan/look/PackageRecords.h"
#include "support/FuzzInput.h"
#include "support/PathsBelow.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

// Parses the input as the RECORD of a fixed environment and checks each file it yields: where its
// path leads, and what is claimed of its time, digest and size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr qint64 recordTime = 1'730'000'000'000'000'000;
    for (const PackageRecords::WheelFile& file : PackageRecords::wheelFiles(bytesOf(data, size),
             QStringLiteral("lib/python3.11/site-packages"), QStringLiteral("/src/tool/.venv"), recordTime)) {
        requireBelow(file.below);
        require(file.written.notAfter == recordTime, "a named file was written no later than its RECORD");
        // The digest is held as raw bytes: 32 for SHA-256, where hex text would take 64. Empty
        // means none is known.
        require(file.written.sha256.isEmpty() || file.written.sha256.size() == 32, "a digest is SHA-256's");
        // An absent size passes, and so does a size of 0.
        require(!file.written.size || *file.written.size >= 0, "a size is not negative");
    }
    return 0;
}
