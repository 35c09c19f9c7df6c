// The user's custom artifact rules as the settings store them (a JSON array).
#include "settings/CustomRule.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

using namespace mossgate;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CustomRules::Decoded decoded = CustomRules::decode(bytesOf(data, size));
    const CustomRules::Decoded again = CustomRules::decode(CustomRules::encode(decoded.rules));
    require(!again.skippedAny, "what was written decodes whole");
    require(again.rules == decoded.rules, "every decoded rule is written back as it was");
    return 0;
}
