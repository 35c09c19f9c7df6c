#include "support/AllocatedBytes.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

namespace vellumtide::test {

namespace {

qint64 regularFileBytes(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return qint64(info.st_blocks) * 512;
}

} // namespace

qint64 allocatedBytes(const QString& path)
{
    qint64 total = regularFileBytes(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        total += regularFileBytes(it.next());
    return total;
}

} // namespace vellumtide::test
