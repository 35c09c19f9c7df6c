// A Claude desktop application record of a session ("local_*.json").
#include "agents/AgentHistoryIndex.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFolder.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The record lies one folder below "sessions", and the reader is given "sessions" itself, so
    // it has to find the file through the account folder.
    const FuzzFolder& folder
        = FuzzFolder::holding(QStringLiteral("sessions/account/local_1.json"), data, size);
    const QHash<QString, AgentHistoryIndex::DesktopEntry> entries
        = AgentHistoryIndex::desktopEntries(folder.filePath(QStringLiteral("sessions")));
    require(entries.size() <= 1, "one file is at most one record");
    for (const AgentHistoryIndex::DesktopEntry& entry : entries) {
        // The fields are optional: a missing one passes, but one that is present must hold a
        // usable value.
        require(!entry.title || !entry.title->isEmpty(), "a title is never empty");
        require(!entry.cwd || entry.cwd->startsWith(QChar(u'/')), "a folder is absolute");
        require(!entry.lastActivity || entry.lastActivity->isValid(), "an activity date is a date");
    }
    return 0;
}
