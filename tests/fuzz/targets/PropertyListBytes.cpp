// Property lists in XML or binary form (bundles' Info.plist, hdiutil info -plist).
#include "base/InstallLocation.h"
#include "platform/PropertyList.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    PropertyList::parse(bytes);
    InstallLocation::diskImageURL(QStringLiteral("/Volumes/Tool"), bytes);
    return 0;
}
