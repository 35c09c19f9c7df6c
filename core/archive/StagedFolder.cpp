#include "archive/StagedFolder.h"

#include "archive/FolderWalk.h"
#include "base/ErrnoText.h"
#include "base/Error.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide::StagedFolder {

namespace {
// Leaves room for the suffix within the usual limit of 255 bytes for a name.
constexpr qsizetype kNameBytes = 200;
} // namespace

QString pathFor(const QString& finalPath)
{
    const qsizetype slash = finalPath.lastIndexOf(u'/');
    QByteArray name = QFile::encodeName(finalPath.mid(slash + 1)).left(kNameBytes);
    return finalPath.left(slash + 1) + u'.' + QFile::decodeName(name) + QStringLiteral(".partial-")
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

void create(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        throw Error(QStringLiteral("Cannot create %1: %2").arg(path, errnoText(errno)));
}

int place(const QString& staged, const QString& finalPath)
{
    const QByteArray from = QFile::encodeName(staged);
    const QByteArray to = QFile::encodeName(finalPath);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // A file system without an exclusive rename: check first, since a plain rename would replace
    // an empty folder that stands at the final place.
    struct stat existing { };
    if (::lstat(to.constData(), &existing) == 0) return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace vellumtide::StagedFolder
