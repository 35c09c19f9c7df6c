#include "trash/TrashService.h"

#include "base/ErrnoText.h"
#include "base/ExclusiveRename.h"
#include "trash/RecordsInProgress.h"
#include "trash/TrashFolder.h"
#include "trash/TrashInfo.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace vellumtide::TrashService {

#ifdef Q_OS_MACOS

int removeRecordsWithoutItems(std::stop_token)
{
    return 0; // the platform keeps the Trash's records itself
}

std::optional<QString> putBackEmptyFolder(const QString&)
{
    return QStringLiteral("it stays in the Trash: the Trash can't be searched here");
}

#else

namespace {

// The entry of the home Trash whose info file records `path`, trashed last: its name in "files" and in
// "info" without the extension. Empty when there is none.
QString lastEntryFrom(const QString& trash, const QString& path)
{
    const QByteArray wanted = "Path=" + TrashInfo::encodedPath(QFile::encodeName(path));
    QString found;
    QByteArray foundDate;
    const QDir info(trash + QStringLiteral("/info"));
    for (const QString& name :
        info.entryList({ QStringLiteral("*.trashinfo") }, QDir::Files | QDir::Hidden)) {
        QFile file(info.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        bool recordsPath = false;
        QByteArray date;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line == wanted) recordsPath = true;
            if (line.startsWith("DeletionDate=")) date = line.mid(13);
        }
        if (!recordsPath || (!found.isEmpty() && date < foundDate)) continue;
        // A record without its item (a batch stopped between writing its records and moving) names nothing.
        const QString entry = name.chopped(int(qstrlen(".trashinfo")));
        struct stat item { };
        if (::lstat(QFile::encodeName(trash + QStringLiteral("/files/") + entry).constData(), &item) != 0)
            continue;
        found = entry;
        foundDate = date;
    }
    return found;
}

} // namespace

int removeRecordsWithoutItems(std::stop_token stop)
{
    return RecordsInProgress::cleanUp(std::move(stop));
}

std::optional<QString> putBackEmptyFolder(const QString& path)
{
    // A record a batch cut short left is never the one taken back.
    removeRecordsWithoutItems();
    const QString trash = QFile::decodeName(TrashFolder::homePath());
    const QString name = lastEntryFrom(trash, path);
    if (name.isEmpty()) return QStringLiteral("it is not in the Trash");
    const QString item = trash + QStringLiteral("/files/") + name;
    struct stat info { };
    const QByteArray itemBytes = QFile::encodeName(item);
    // Only what was trashed empty comes back: anything put in it since is the user's business.
    if (::lstat(itemBytes.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || !QDir(item).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return QStringLiteral("what the Trash holds under its name is no longer an empty folder");
    if (const int error
        = renameExclusively(AT_FDCWD, itemBytes.constData(), AT_FDCWD, QFile::encodeName(path).constData()))
        return errnoText(error);
    QFile::remove(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    return std::nullopt;
}

#endif

} // namespace vellumtide::TrashService
