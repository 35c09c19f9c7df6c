// /proc/self/mountinfo: the mounts, and which of them holds a path.
#include "base/MountTable.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

namespace {

// Parses the input as a mount table and puts two questions to it for a few fixed paths: which
// mount holds the path, and which mount point lies at or below it. This path test judges both
// answers, with its arguments swapped for the second.
bool isAtOrBelow(const QByteArray& path, const QByteArray& folder)
{
    // The added slash makes the prefix end at a whole name: "/mnt/usb2" is not below "/mnt/usb".
    // The root already ends in one, and "//" would match nothing here.
    return path == folder || path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MountTable table = MountTable::parse(bytesOf(data, size));
    for (const QByteArray& path :
        { QByteArray("/"), QByteArray("/home/user/project"), QByteArray("/mnt/usb") }) {
        if (const std::optional<MountTable::Mount> mount = table.holding(path))
            require(isAtOrBelow(path, mount->point), "the holding mount is the path or a folder above it");
        if (const std::optional<QByteArray> point = table.pointAtOrBelow(path))
            require(isAtOrBelow(*point, path), "a mount point found below lies at or below the path");
    }
    return 0;
}
