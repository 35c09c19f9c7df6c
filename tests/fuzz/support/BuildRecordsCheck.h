#pragma once

#include "scan/look/ToolRecords.h"
#include "support/FuzzCheck.h"

namespace mossgate::fuzz {

// What every reader of a build's records promises whatever they hold: nothing outside the folder they
// describe, and never the folder itself, is named.
inline void requireOnlyInside(const vellumtide::ToolRecords& records)
{
    for (const char* outside : { "", ".", "..", "../outside", "/etc/passwd", "etc/../../outside" })
        require(!records.names(QString::fromLatin1(outside)), "no path outside the folder is named");
}

} // namespace mossgate::fuzz
