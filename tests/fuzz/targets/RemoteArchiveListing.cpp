// What a server prints of an archive before a restore copies it (find's listing, NUL-separated), and its
// digest of the copy afterwards: items with kinds, modes, sizes and link texts, then files' hashes.
#include "archive/RemoteDigest.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <QBuffer>

using namespace vellumtide;
using namespace mossgate::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray printed = bytesOf(data, size);
    if (const std::optional<CopyDigest> listed = RemoteDigest::parseListing(printed))
        for (const ItemDigest& item : listed->items())
            require(!item.size || item.kind == 'f', "only a regular file has a size");
    QBuffer answer;
    answer.setData(printed);
    answer.open(QIODevice::ReadOnly);
    RemoteDigest::parse(answer, CopyDigest::Detail::Items);
    return 0;
}
