// brew outdated --json=v2 and brew info --json=v2 --installed --cask.
#include "apps/BrewService.h"
#include "base/Error.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <algorithm>

using namespace vellumtide;
using namespace mossgate::fuzz;

// Gives the same bytes to both brew parsers. An Error counts as a proper refusal, while an
// exception of another type is not caught here and ends the run as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json = bytesOf(data, size);
    try {
        const QList<BrewOutdatedItem> items = BrewService::parseOutdated(json);
        // An empty list passes, as does one with a single kind; a cask followed by a formula
        // fails.
        require(
            std::is_partitioned(items.begin(), items.end(),
                [](const BrewOutdatedItem& item) { return item.kind == BrewOutdatedItem::Kind::formula; }),
            "formulae come before casks");
        for (const BrewOutdatedItem& item : items)
            require(item.kind == BrewOutdatedItem::Kind::formula || !item.isPinned, "a cask is never pinned");
    } catch (const Error&) {
        // not what brew prints: refused in words
    }
    // A separate try, so that input refused by parseOutdated still reaches this parser.
    try {
        BrewService::parseInstalledCasks(json);
    } catch (const Error&) {
    }
    return 0;
}
