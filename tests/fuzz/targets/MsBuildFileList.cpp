// MSBuild's list of the files a build wrote (obj/<Config>/<tfm>/<project>.FileListAbsolute.txt), absolute
// paths of wherever the project was built, read for the project's bin.
#include "scan/look/BuildRecords.h"
#include "support/BuildRecordsCheck.h"
#include "support/FuzzFolder.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = FuzzFolder::holding(
        QStringLiteral("dotnet/obj/Debug/net8.0/App.csproj.FileListAbsolute.txt"), data, size);
    folder.folder(QStringLiteral("dotnet/bin"));
    const ToolRecords records = BuildRecords::msBuild(folder.filePath(QStringLiteral("dotnet/bin")));
    requireOnlyInside(records);
    return 0;
}
