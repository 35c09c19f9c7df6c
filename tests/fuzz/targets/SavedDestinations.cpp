// The saved archive destinations as the user defaults hold them (compact JSON).
#include "archive/SavedDestinationList.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <QUrl>

using namespace vellumtide;
using namespace mossgate::fuzz;

// Decodes the input, encodes what was kept and decodes that again, so the writer is tested against
// its own reader. The first decode may skip damaged entries, which is no failure; the second may
// skip none and must give equal destinations.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const SavedDestinationList::Decoded decoded = SavedDestinationList::decode(bytesOf(data, size));
    const QByteArray stored = SavedDestinationList::encode(decoded.destinations);
    const SavedDestinationList::Decoded again = SavedDestinationList::decode(stored);
    require(!again.skippedAny, "what was written decodes whole");
    require(again.destinations == decoded.destinations, "every decoded entry is written back as it was");
    // The password is looked for by parsing each URL, so one in the user part is found however the
    // text is written.
    for (const SavedDestination& destination : again.destinations)
        require(QUrl(destination.smbURL, QUrl::TolerantMode).password().isEmpty(), "no password is stored");
    return 0;
}
