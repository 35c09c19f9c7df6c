/*
 * Keeps one temporary folder for the whole process and stores each input's bytes under a relative
 * path in it. Files stay from one input to the next until they are overwritten or removed, so a
 * target that reuses the folder also sees what earlier inputs left. A folder or file that cannot
 * be made ends the run through require.
 */
#include "support/FuzzFolder.h"

#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mossgate::fuzz {

FuzzFolder::FuzzFolder()
{
    require(m_dir.isValid(), "a temporary folder can be made");
}

const FuzzFolder& FuzzFolder::shared()
{
    static const FuzzFolder folder;
    return folder;
}

const FuzzFolder& FuzzFolder::holding(const QString& relative, const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = shared();
    folder.write(relative, bytesOf(data, size));
    return folder;
}

QString FuzzFolder::write(const QString& relative, const QByteArray& bytes) const
{
    const QString path = filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Targets write the same path for input after input, so the previous bytes must go first.
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input file can be written");
    require(file.write(bytes) == bytes.size(), "the whole input is written");
    // The file closes as the function returns, which flushes it before the caller hands the path
    // to a reader.
    return path;
}

QString FuzzFolder::folder(const QString& relative) const
{
    const QString path = filePath(relative);
    QDir().mkpath(path);
    return path;
}

void FuzzFolder::remove(const QString& relative) const
{
    const QString path = filePath(relative);
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

} // namespace mossgate::fuzz
