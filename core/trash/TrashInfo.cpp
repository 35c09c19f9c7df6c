/*
 * Builds the text of an info file, with the path percent-encoded so that a newline in a name can't
 * begin a line of its own.
 */
#include "trash/TrashInfo.h"

namespace vellumtide::TrashInfo {

QByteArray encodedPath(const QByteArray& path)
{
    return path.toPercentEncoding("/!~*'()");
}

QByteArray text(const QByteArray& path, const QDateTime& deletedAt)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") + encodedPath(path) + QByteArrayLiteral("\nDeletionDate=")
        + deletedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + '\n';
}

} // namespace vellumtide::TrashInfo
