// lsof -a -d cwd -F pcn: which process works in which folder.
#include "organize/ProcessLister.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

// Parses the input as lsof's field output, checks the records against the bytes they came from,
// then has busyText describe them for the root and for an ordinary folder, where only a normal
// return counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr qint64 ownPid = 4242;
    const QByteArray fields = bytesOf(data, size);
    const ProcessLister::WorkingProcesses processes = ProcessLister::parse(fields, ownPid);
    // Counts every 'n' byte, not just those that start a line, so the bound is loose:
    // "p7\ncnano\nn/src\n" has three and allows up to three records.
    require(processes.size() <= fields.count('n'), "a record per name line at most");
    for (const ProcessLister::WorkingProcess& process : processes)
        require(process.pid != ownPid, "this process is left out");
    for (const QString& folder : { QStringLiteral("/"), QStringLiteral("/home/user/project") })
        ProcessLister::busyText(folder, processes);
    return 0;
}
