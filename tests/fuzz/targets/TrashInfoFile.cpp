// The info file written beside each trashed item: any name must come back from its "Path=" line
// exactly, and no byte of it may start a line of its own.
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"
#include "trash/TrashInfo.h"

#include <QDateTime>

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray path = bytesOf(data, size);
    const QByteArray encoded = TrashInfo::encodedPath(path);
    require(QByteArray::fromPercentEncoding(encoded) == path, "the path decodes to the very bytes");
    const QByteArray text = TrashInfo::text(path, QDateTime(QDate(2026, 11, 3), QTime(9, 30), Qt::UTC));
    const QList<QByteArray> lines = text.split('\n');
    require(lines.size() == 4 && lines[3].isEmpty(), "three lines, each ended");
    require(lines[0] == "[Trash Info]", "the group comes first");
    require(lines[1] == "Path=" + encoded, "the path is its own line");
    require(lines[2].startsWith("DeletionDate="), "the date follows");
    return 0;
}
