/*
 * Cuts one input into a fixed number of parts, so that targets can index them unchecked.
 */
#include "support/FuzzInput.h"

namespace mossgate::fuzz {

QList<QByteArray> partsOf(const QByteArray& input, int count)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    // With count 2, the bytes "a", NUL, "b", NUL, "c" give "a" and then "b", NUL, "c".
    while (parts.size() < count - 1) {
        const qsizetype end = input.indexOf('\0', start);
        if (end < 0) break;
        parts.append(input.mid(start, end - start));
        start = end + 1;
    }
    parts.append(start <= input.size() ? input.mid(start) : QByteArray());
    while (parts.size() < count)
        parts.append(QByteArray());
    return parts;
}

} // namespace mossgate::fuzz
