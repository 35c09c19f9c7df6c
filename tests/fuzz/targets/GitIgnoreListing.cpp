// git check-ignore -z and git ls-files --ignored --directory -z output: the entries git names ignored.
#include "git/GitClient.h"
#include "git/GitIgnoreEvaluator.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray output = bytesOf(data, size);
    const QStringList entries = GitClient::entries(output);
    require(entries.size() <= output.count('\0') + 1, "no more entries than NUL-separated pieces");
    for (const QString& entry : entries) {
        require(!entry.isEmpty() && !entry.contains(QChar(u'\0')), "an entry is one non-empty piece");
        GitIgnoreEvaluator::liesInKnownFolder(entry);
    }
    return 0;
}
