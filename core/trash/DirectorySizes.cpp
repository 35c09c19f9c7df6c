#include "trash/DirectorySizes.h"

#include "base/StoredFile.h"
#include "trash/TrashInfo.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace vellumtide::DirectorySizes {

void add(const TrashFolder& trash, const QByteArray& name, qint64 bytes, qint64 infoTime)
{
    struct stat info { };
    if (::fstatat(trash.folder.get(), "directorysizes", &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(info.st_mode))
        return;
    const QString path = QFile::decodeName(trash.path + "/directorysizes");
    QFile current(path);
    if (!current.open(QIODevice::ReadOnly)) return;
    QByteArray lines = current.readAll();
    if (!lines.isEmpty() && !lines.endsWith('\n')) lines.append('\n');
    lines += QByteArray::number(bytes) + ' ' + QByteArray::number(infoTime) + ' '
        + TrashInfo::encodedPath(name) + '\n';
    try {
        StoredFile::write(path, lines, QStringLiteral("the Trash's folder sizes"));
    } catch (const StoredFile::WriteError&) {
        // Only a cache: file managers measure a folder it does not list, and the old one stays whole.
    }
}

} // namespace vellumtide::DirectorySizes
