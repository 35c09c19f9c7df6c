/*
 * Answers questions about paths, some from the text alone and some through lstat, which looks at a
 * final link itself and not at its target.
 */
#include "organize/OrganizePaths.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <sys/stat.h>

namespace vellumtide::OrganizePaths {

QString parentOf(const QString& path)
{
    // No slash gives -1 and "/a" gives 0, so both yield "/"; "/a/b" yields "/a".
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool entryExists(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isRealFolder(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool hasHiddenComponent(const QString& path, const QString& home)
{
    // Cuts off `home` and its slash without checking that they match, so `path` must lie below
    // `home`.
    const QStringList pieces = path.mid(home.size() + 1).split(u'/', Qt::SkipEmptyParts);
    return std::any_of(
        pieces.begin(), pieces.end(), [](const QString& piece) { return piece.startsWith(u'.'); });
}

} // namespace vellumtide::OrganizePaths
