// git status --porcelain=v2 --branch --show-stash -z, as the status reader takes it.
#include "git/GitDetails.h"
#include "git/GitStatusReader.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

// Parses the raw input as one status output and checks the summary, then hands that summary to
// decideStatus with its flag set both ways. Those two results are dropped, so the calls only have
// to return normally.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GitStatusReader::StatusSummary summary = GitStatusReader::parseStatus(bytesOf(data, size));
    require(summary.changes.size() <= GitDetails::maxChanges, "at most maxChanges changes are kept");
    for (const GitChange& change : summary.changes)
        require(!change.path.contains(QChar(u'\0')), "a change never spans two entries");
    GitStatusReader::decideStatus(summary, true);
    GitStatusReader::decideStatus(summary, false);
    return 0;
}
