/*
 * Names, creates and finally renames a hidden sibling folder; the caller fills it between create
 * and place.
 */
#include "archive/StagedFolder.h"

#include "archive/FolderWalk.h"
#include "base/ErrnoText.h"
#include "base/Error.h"
#include "base/ExclusiveRename.h"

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
    // Without a slash the index is -1, so the whole string is the name and the folder part is
    // empty. At most 1 + 200 + 9 + 12 = 222 bytes result.
    const qsizetype slash = finalPath.lastIndexOf(u'/');
    QByteArray name = QFile::encodeName(finalPath.mid(slash + 1)).left(kNameBytes);
    return finalPath.left(slash + 1) + u'.' + QFile::decodeName(name) + QStringLiteral(".partial-")
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

void create(const QString& path)
{
    // mkdir fails on an existing path (EEXIST), so a leftover folder is never reused.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        throw Error(QStringLiteral("Cannot create %1: %2").arg(path, errnoText(errno)));
}

int place(const QString& staged, const QString& finalPath)
{
    // AT_FDCWD resolves relative paths against the working directory.
    return renameExclusively(
        AT_FDCWD, QFile::encodeName(staged).constData(), AT_FDCWD, QFile::encodeName(finalPath).constData());
}

} // namespace vellumtide::StagedFolder
