// A repository's own .git/config, read for the origin's URL without running git.
#include "organize/OrganizeCandidates.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFolder.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

// Stores the input as .git/config and hands the folder above it to the reader as the repository.
// Input without a URL passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = FuzzFolder::holding(QStringLiteral(".git/config"), data, size);
    if (const std::optional<QString> url = OrganizeCandidates::gitRemote(folder.path())) {
        require(!url->isEmpty() && *url == url->trimmed(), "a URL is non-empty and trimmed");
        // Trimming strips only the ends, so a line break inside the URL needs its own check.
        require(!url->contains(QChar(u'\n')), "a URL is one line");
    }
    return 0;
}
