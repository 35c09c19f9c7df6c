// A freedesktop .desktop file, read to launch the application it describes with some files.
#include "platform/DesktopEntry.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFolder.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

// Reads the input as a .desktop file and, if it is accepted, builds a command line for two files.
// One path contains a space, so arguments that need care with quoting are covered.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = FuzzFolder::shared();
    const std::optional<DesktopEntry> entry
        = DesktopEntry::read(folder.write(QStringLiteral("application.desktop"), bytesOf(data, size)));
    if (!entry) return 0;
    // The answer is not checked; the call only runs the code on this entry.
    entry->isLaunchable();
    if (const std::optional<QStringList> command
        = entry->commandLine({ QStringLiteral("/home/user/a file.txt"), QStringLiteral("/home/user/b") }))
        require(!command->isEmpty(), "a command line names a program");
    return 0;
}
