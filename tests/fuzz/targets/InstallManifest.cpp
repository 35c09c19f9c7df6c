// An install's manifest (install_manifest.txt in CMake's build): every file it put in place, one absolute
// path a line. The input is the manifest; the paths that matter lie in the fuzz folder's `install`.
#include "scan/look/BuildRecords.h"
#include "support/BuildRecordsCheck.h"
#include "support/FuzzFolder.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = FuzzFolder::shared();
    // The input names the build folder as `@`, so that a corpus holds paths inside it.
    QByteArray manifest = bytesOf(data, size);
    manifest.replace('@', folder.filePath(QStringLiteral("install")).toUtf8());
    folder.write(QStringLiteral("install/install_manifest.txt"), manifest);
    const ToolRecords records = BuildRecords::cmake(folder.filePath(QStringLiteral("install")));
    requireOnlyInside(records);
    return 0;
}
