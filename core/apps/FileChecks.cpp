#include "apps/FileChecks.h"

#include <QFile>

#include <sys/stat.h>

namespace vellumtide::FileChecks {

bool isFolderEntry(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool entryExists(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isRepository(const QString& folder)
{
    return entryExists(folder + QStringLiteral("/.git"));
}

} // namespace vellumtide::FileChecks
