#include "archive/CopyVerification.h"

#include "archive/ArchiveService.h"
#include "archive/FolderCopy.h"
#include "archive/FolderWalk.h"

#include <QFile>

#include <sys/stat.h>

namespace vellumtide::CopyVerification {

namespace {

bool sameItem(const WalkItem& copied, const QByteArray& sourceRoot)
{
    WalkItem original;
    original.relativePath = copied.relativePath;
    original.path = sourceRoot + '/' + copied.relativePath;
    if (::lstat(original.path.constData(), &original.info) != 0) return false;
    const mode_t type = copied.info.st_mode & S_IFMT;
    if ((original.info.st_mode & S_IFMT) != type) return false;
    if (type == S_IFREG) return original.info.st_size == copied.info.st_size;
    if (type == S_IFLNK) return FolderWalk::linkText(original) == FolderWalk::linkText(copied);
    return true;
}

} // namespace

Outcome compare(const QString& source, const QString& copy, const DirectoryOpener& opener)
{
    const QByteArray sourceRoot = QFile::encodeName(source);
    Outcome outcome;
    bool allFound = true;
    FolderWalk::walk(copy, opener, {}, [&](const WalkItem& item) {
        if (!FolderCopy::isCopied(item)) return;
        outcome.copy.count(item);
        if (allFound && !sameItem(item, sourceRoot)) allFound = false;
    });
    outcome.matches = allFound && outcome.copy == ArchiveService::measure(source, {}, opener);
    return outcome;
}

} // namespace vellumtide::CopyVerification
