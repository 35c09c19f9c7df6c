/*
 * Answers questions about a path with a single lstat or stat, and about a folder's name with a
 * fixed set. isFolderEntry and entryExists look at the entry itself, while exists looks at what a
 * link leads to. A failed call, for lack of permission too, reads as no.
 */
#include "apps/FileChecks.h"

#include <QFile>
#include <QSet>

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
    // Any kind of entry counts, since a git worktree or submodule has a ".git" file instead of a
    // folder.
    return entryExists(folder + QStringLiteral("/.git"));
}

bool isUsersPlace(const QString& folderName)
{
    // Entries must be in lower case, because the name is lowered before the lookup: "Downloads" is
    // found as "downloads".
    static const QSet<QString> names { QStringLiteral("downloads"), QStringLiteral("download"),
        QStringLiteral("documents"), QStringLiteral("desktop"), QStringLiteral("pictures"),
        QStringLiteral("photos"), QStringLiteral("music"), QStringLiteral("videos"), QStringLiteral("movies"),
        QStringLiteral("screenshots"), QStringLiteral("saves"), QStringLiteral("savegames"),
        QStringLiteral("backups"), QStringLiteral("notes"), QStringLiteral("app_userdata") };
    return names.contains(folderName.toLower());
}

} // namespace vellumtide::FileChecks
