/*
 * Measures disk use by running du and reading the number before the first tab of its output. The
 * two totals differ only in -l: a file of 4096 allocated bytes with two links under the path adds
 * 8192 to allocatedBytes() and 4096 to diskBytes().
 */
#include "support/AllocatedBytes.h"

#include "support/ToolFailure.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vellumtide::test {

namespace {

qint64 duBytes(const QString& path, QStringList options)
{
    // exists() follows links, so without isSymLink() a dangling link would count as nothing there.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) return 0;
    QByteArray output;
    options << QStringLiteral("-B1") << QStringLiteral("-s") << QStringLiteral("-P") << QStringLiteral("-x")
            << QStringLiteral("--") << path;
    const QString failure = runTool(systemTool(QStringLiteral("du")), options, 60'000, &output);
    if (!failure.isEmpty()) {
        ADD_FAILURE() << "du " << path.toStdString() << ": " << failure.toStdString();
        return -1;
    }
    bool number = false;
    const qint64 bytes = output.left(output.indexOf('\t')).toLongLong(&number);
    if (!number) ADD_FAILURE() << "du " << path.toStdString() << " wrote " << output.toStdString();
    return bytes;
}

} // namespace

qint64 allocatedBytes(const QString& path)
{
    return duBytes(path, { QStringLiteral("-l") });
}

qint64 diskBytes(const QString& path)
{
    return duBytes(path, {});
}

qint64 contentBytes(const QString& folder)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) return 0;
    // st_blocks is in units of 512 bytes whatever the file system's block size: 8 blocks are 4096
    // bytes.
    return allocatedBytes(folder) - qint64(info.st_blocks) * 512;
}

} // namespace vellumtide::test
