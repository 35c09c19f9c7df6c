// git config -z --get-regexp output: the remotes, their URLs with rewrites, and the filter drivers.
#include "git/GitClient.h"
#include "git/GitStatusReader.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <algorithm>

using namespace vellumtide;
using namespace mossgate::fuzz;

// Parses the input once into config entries, then passes them to the readers of filter drivers and
// remotes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<GitClient::ConfigEntry> config = GitClient::configEntries(bytesOf(data, size));
    // Not const because removeDuplicates edits the list in place; it returns how many entries it
    // removed, so 0 means there were no repeats.
    QStringList drivers = GitClient::filterDrivers(config);
    require(drivers.removeDuplicates() == 0, "each filter driver is named once");
    const QStringList names = GitStatusReader::remoteNames(config);
    require(std::is_sorted(names.begin(), names.end()), "remotes come sorted");
    // The URLs are not checked; looking one up for each name found exercises the rewriting.
    for (const QString& name : names)
        GitStatusReader::remoteURL(config, name);
    if (const std::optional<QString> remote = GitStatusReader::preferredRemote(names))
        require(!remote->isEmpty(), "a preferred remote has a name");
    return 0;
}
