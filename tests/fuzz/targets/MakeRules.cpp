// CMake's Make records: a target's build.make, which CMakeFiles/Makefile2 runs, its clean step's
// cmake_clean.cmake, and the configure step's CMakeFiles/Makefile.cmake. The input is build.make, NUL,
// cmake_clean.cmake, NUL, then Makefile.cmake.
#include "scan/look/BuildRecords.h"
#include "support/BuildRecordsCheck.h"
#include "support/FuzzFolder.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = FuzzFolder::shared();
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 3);
    folder.write(QStringLiteral("make/CMakeFiles/Makefile2"),
        "CMakeFiles/app.dir/all:\n\t$(MAKE) $(MAKESILENT) -f CMakeFiles/app.dir/build.make "
        "CMakeFiles/app.dir/build\n");
    folder.write(QStringLiteral("make/CMakeFiles/app.dir/build.make"), parts[0]);
    folder.write(QStringLiteral("make/CMakeFiles/app.dir/cmake_clean.cmake"), parts[1]);
    folder.write(QStringLiteral("make/CMakeFiles/Makefile.cmake"), parts[2]);
    const ToolRecords records = BuildRecords::cmake(folder.filePath(QStringLiteral("make")));
    requireOnlyInside(records);
    // Make's records keep no time.
    require(!records.writtenAs(QStringLiteral("app")) || records.writtenAs(QStringLiteral("app"))->isEmpty(),
        "a rule's target is named by its name alone");
    return 0;
}
