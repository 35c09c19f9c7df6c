// The head of a Claude Code session file (JSON lines): the folder the session worked in.
#include "agents/AgentHistoryIndex.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const std::optional<QString> cwd = AgentHistoryIndex::readCwd(bytesOf(data, size)))
        require(cwd->startsWith(QChar(u'/')), "a recorded folder is absolute");
    return 0;
}
